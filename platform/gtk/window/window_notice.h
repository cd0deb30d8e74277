// WindowNotice: a short line shown over the bottom of the window's page for a few seconds, then gone by
// itself; a newer line replaces the one shown and starts the time again. A line without buttons takes no
// clicks: the page under it stays usable. One with buttons stays longer; a press on a button takes the
// notice away and runs the button. Owned by CRMWindow, which lays its widget over the web view and lets
// clicks through it while it has no buttons (takesClicks()); main thread only.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop.h"

#include "platform/glib_ptr.h"
#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

class WindowNotice {
  public:
    static constexpr unsigned kShownSeconds = 6;
    static constexpr unsigned kWithButtonsSeconds = 12;  // time to read it and reach for a button

    WindowNotice();
    ~WindowNotice();
    WindowNotice(const WindowNotice&) = delete;
    WindowNotice& operator=(const WindowNotice&) = delete;

    GtkWidget* widget() const { return box_.get(); }
    void show(const std::string& text, std::vector<NoticeButton> buttons = {});
    bool shown() const { return gtk_widget_get_visible(box_.get()); }
    bool takesClicks() const { return !buttons_.empty(); }
    std::string text() const { return gtk_label_get_text(GTK_LABEL(label_)); }
    // The buttons' widgets, in order (for tests).
    std::vector<GtkWidget*> buttons() const;

  private:
    struct Button;
    static gboolean timedOut(gpointer self);
    void dropButtons();

    GObjectPtr<GtkWidget> box_;
    GtkWidget* label_ = nullptr;  // a child of box_
    GObjectPtr<GtkCssProvider> css_;
    std::vector<std::unique_ptr<Button>> buttons_;
    SourceHandle hide_;
};

}  // namespace halvik::platform
