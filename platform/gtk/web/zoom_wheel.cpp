#include "platform/gtk/web/zoom_wheel.h"

#include <cmath>
#include <utility>

namespace halvik::platform {

ZoomWheel::ZoomWheel(GtkWidget* view, std::function<void(bool in)> step)
    : step_(std::move(step)),
      // Before the view's own handler (the signal runs it last), which hands the turn to the page.
      connection_(view, "scroll-event", G_CALLBACK(&ZoomWheel::scrolled), this) {}

int ZoomWheel::steps(double& pending, double delta) {
    if ((pending < 0 && delta > 0) || (pending > 0 && delta < 0)) {
        pending = 0;
    }
    pending += delta;
    const double whole = std::trunc(pending);
    pending -= whole;
    return static_cast<int>(-whole);
}

gboolean ZoomWheel::scrolled(GtkWidget*, GdkEventScroll* event, gpointer self) {
    if ((event->state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) {
        return GDK_EVENT_PROPAGATE;
    }
    auto* wheel = static_cast<ZoomWheel*>(self);
    int steps = 0;
    switch (event->direction) {
        case GDK_SCROLL_UP:
            steps = 1;
            break;
        case GDK_SCROLL_DOWN:
            steps = -1;
            break;
        case GDK_SCROLL_SMOOTH:
            steps = ZoomWheel::steps(wheel->pending_, event->delta_y);
            break;
        default:
            break;  // sideways: nothing to zoom
    }
    runGuarded("zoom wheel", [&] {
        for (; steps != 0; steps += steps > 0 ? -1 : 1) {
            wheel->step_(steps > 0);
        }
    });
    return GDK_EVENT_STOP;
}

}  // namespace halvik::platform
