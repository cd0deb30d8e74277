#include "platform/gtk/runtime/display_loss.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <unistd.h>

#include <utility>

#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {
namespace {

// Xlib's handler takes no user data: one watch for the process.
struct DisplayLossWatch {
    std::function<void()> lost;
    XIOErrorHandler previous = nullptr;
    bool fired = false;
};

DisplayLossWatch& watch() {
    static DisplayLossWatch instance;
    return instance;
}

int connectionBroke(Display* display) {
    DisplayLossWatch& current = watch();
    // Should the stop itself fail on the display, do not come round again.
    if (!current.fired) {
        current.fired = true;
        if (current.lost) {
            runGuarded("display loss", current.lost);
        }
    }
    if (current.previous != nullptr) {
        return current.previous(display);  // GTK's: reports the loss and ends the process with 1
    }
    ::_exit(1);
}

}  // namespace

bool watchDisplayLoss(std::function<void()> lost) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
        return false;
    }
    watch().lost = std::move(lost);
    const XIOErrorHandler previous = XSetIOErrorHandler(&connectionBroke);
    if (previous != &connectionBroke) {
        watch().previous = previous;
    }
    return true;
}

}  // namespace halvik::platform
