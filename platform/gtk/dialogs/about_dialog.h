// AboutDialog: Help → About over the main window: the program's name and version, where its data and log
// lie (selectable, so that a path can be copied into a message), how pages are drawn, and its licence, every
// word in the interface language (GTK's own about dialog would title itself and its buttons in the system's).
// Made on first use and hidden, not destroyed, when closed, so that asking again brings the same window
// back. Owned by CRMWindow; main thread only.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/glib_ptr.h"
#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

class AboutDialog {
  public:
    // `parent` must outlive the dialog.
    explicit AboutDialog(GtkWindow* parent) : parent_(parent) {}
    AboutDialog(const AboutDialog&) = delete;
    AboutDialog& operator=(const AboutDialog&) = delete;
    ~AboutDialog();

    void show(const AboutProgram& about);
    // Null until first shown (for tests).
    GtkWindow* window() const { return dialog_ ? GTK_WINDOW(dialog_.get()) : nullptr; }
    // The texts shown, top to bottom (for tests).
    std::vector<std::string> texts() const;

  private:
    void make();
    static void responded(GtkDialog* dialog, int response, gpointer self);

    GtkWindow* parent_;
    GObjectPtr<GtkWidget> dialog_;
    GtkWidget* name_ = nullptr;  // labels inside dialog_
    GtkWidget* version_ = nullptr;
    GtkWidget* details_ = nullptr;
    GtkWidget* drawing_ = nullptr;  // how pages are drawn, and why
    GtkWidget* licence_ = nullptr;
    GtkWidget* close_ = nullptr;
    std::optional<SignalConnection> response_;
};

}  // namespace halvik::platform
