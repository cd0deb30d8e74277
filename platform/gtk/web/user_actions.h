// UserActions: numbers the user's presses on a widget (mouse buttons, keys, touches), from 1 in the order
// they come, so that what a press starts in a web page can be traced back to it: WebKit says whether the
// user started a navigation, not which press did. A key the page leaves comes back to the widget a
// second time as the same press (same time), which is not counted again. Owned by GtkWebView, main
// thread only.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <vector>

#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

class UserActions {
  public:
    explicit UserActions(GtkWidget* widget);

    // The number of the latest press; 0 before the first.
    std::uint64_t latest() const { return latest_; }

  private:
    static gboolean pressed(GtkWidget*, GdkEvent* event, gpointer self);

    std::uint64_t latest_ = 0;
    GdkEventType lastType_ = GDK_NOTHING;
    guint32 lastTime_ = 0;
    std::vector<SignalConnection> connections_;
};

}  // namespace halvik::platform
