// Back and forward by swiping. With the swipes on, WebKit keeps a picture of every page in the history
// in this process, for the swipe to show (about 4.5 MB a page at 1320x880, more on large and HiDPI
// screens): a day of work grows the window by hundreds of MB. Only a touchpad swipes, so they are on
// while the desktop has one, and follow touchpads plugged in or out. Main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <vector>

#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

// Whether `seat` has a touchpad among its pointing devices.
bool hasTouchpad(GdkSeat* seat);

class TouchpadGestures {
  public:
    // `wanted`: whether the view may have the swipes at all. `view` must outlive this object.
    TouchpadGestures(WebKitWebView* view, bool wanted);

  private:
    void apply();
    static void devicesChanged(GdkSeat* seat, GdkDevice* device, gpointer self);

    WebKitWebView* view_;
    bool wanted_;
    GdkSeat* seat_ = nullptr;  // the display's, which outlives the views
    std::vector<SignalConnection> connections_;
};

}  // namespace halvik::platform
