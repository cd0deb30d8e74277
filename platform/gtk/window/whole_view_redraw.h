// WholeViewRedraw: makes every redraw of the window that reaches the web view a redraw of the whole view.
// WebKit's view in accelerated compositing mode draws nothing when GTK asks it for a part of itself, so
// the window's grey background showed wherever only a part was drawn again: under a button of the strip
// whose look changed, and, without a compositor, wherever a menu, a tooltip or another program's window
// had lain (an Expose). A draw of the whole view shows the page. Owned by CRMWindow, main thread only.
#pragma once

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <vector>

#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

class WholeViewRedraw {
  public:
    // `window` holds `view`; both must outlive this object.
    WholeViewRedraw(GtkWindow* window, GtkWidget* view);
    WholeViewRedraw(const WholeViewRedraw&) = delete;
    WholeViewRedraw& operator=(const WholeViewRedraw&) = delete;
    ~WholeViewRedraw();

  private:
    void watch();
    void unwatch();
    static void realized(GtkWidget*, gpointer self);
    static void unrealized(GtkWidget*, gpointer self);
    static void invalidated(GdkWindow* window, cairo_region_t* region);

    GtkWidget* window_;
    GtkWidget* view_;
    GdkWindow* watched_ = nullptr;  // the window's own GDK window while it exists
    std::vector<SignalConnection> connections_;
};

}  // namespace halvik::platform
