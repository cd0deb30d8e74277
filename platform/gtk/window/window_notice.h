// WindowNotice: a short line shown over the bottom of the window's page for a few seconds, then gone by
// itself; a newer line replaces the one shown and starts the time again. It takes no clicks: the page
// under it stays usable. Owned by CRMWindow, which lays its widget over the web view; main thread only.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "platform/glib_ptr.h"
#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

class WindowNotice {
  public:
    static constexpr unsigned kShownSeconds = 6;

    WindowNotice();
    WindowNotice(const WindowNotice&) = delete;
    WindowNotice& operator=(const WindowNotice&) = delete;

    GtkWidget* widget() const { return box_.get(); }
    void show(const std::string& text);
    bool shown() const { return gtk_widget_get_visible(box_.get()); }

  private:
    static gboolean timedOut(gpointer self);

    GObjectPtr<GtkWidget> box_;
    GtkWidget* label_ = nullptr;  // a child of box_
    SourceHandle hide_;
};

}  // namespace halvik::platform
