// ZoomWheel: the scroll wheel turned with Ctrl held over the web view zooms instead of scrolling, as in a
// browser. Each notch is one step; a touchpad's small smooth deltas add up to a step. The page never sees
// such a turn. Owned by GtkWebView, main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

class ZoomWheel {
  public:
    // `step` gets true for one step larger (the wheel turned away from the user), false for smaller.
    ZoomWheel(GtkWidget* view, std::function<void(bool in)> step);
    ZoomWheel(const ZoomWheel&) = delete;
    ZoomWheel& operator=(const ZoomWheel&) = delete;

    // The whole steps in `delta` (a smooth scroll's vertical delta: negative away from the user) added to
    // what earlier deltas left over in `pending`: positive to zoom in. Leaves the remainder in `pending`;
    // a turn the other way starts afresh.
    static int steps(double& pending, double delta);

  private:
    static gboolean scrolled(GtkWidget*, GdkEventScroll* event, gpointer self);

    std::function<void(bool)> step_;
    double pending_ = 0;
    SignalConnection connection_;
};

}  // namespace halvik::platform
