// ExposeRepaint: repaints the whole web view when the X server says part of the window was uncovered.
// Without a compositor, a menu, a tooltip or another program's window that goes away over the window
// leaves its area to be drawn again (an Expose event); GTK then draws only that part, and WebKit's view
// in accelerated compositing mode draws nothing for a part of itself, so the window's grey background
// stays there until the page next paints. A draw of the whole view shows the page again. Nothing to do
// under a compositor or on Wayland, which keep what a window has drawn. Owned by CRMWindow, main thread
// only.
#pragma once

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <vector>

#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

class ExposeRepaint {
  public:
    // `window` holds `view`; both must outlive this object.
    ExposeRepaint(GtkWindow* window, GtkWidget* view);
    ExposeRepaint(const ExposeRepaint&) = delete;
    ExposeRepaint& operator=(const ExposeRepaint&) = delete;
    ~ExposeRepaint();

  private:
    void watch();
    void unwatch();
    static void realized(GtkWidget*, gpointer self);
    static void unrealized(GtkWidget*, gpointer self);
    static GdkFilterReturn filter(GdkXEvent* event, GdkEvent*, gpointer self);

    GtkWidget* window_;
    GtkWidget* view_;
    GdkWindow* watched_ = nullptr;  // the window's own X window while it exists
    std::vector<SignalConnection> connections_;
};

}  // namespace halvik::platform
