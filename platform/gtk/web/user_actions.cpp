#include "platform/gtk/web/user_actions.h"

namespace halvik::platform {

UserActions::UserActions(GtkWidget* widget) {
    // Before the widget's own handlers, which end the emission; nothing here stops the press.
    for (const char* signal : {"button-press-event", "key-press-event", "touch-event"}) {
        connections_.emplace_back(widget, signal, G_CALLBACK(&UserActions::pressed), this);
    }
}

gboolean UserActions::pressed(GtkWidget*, GdkEvent* event, gpointer self) {
    auto* actions = static_cast<UserActions*>(self);
    const GdkEventType type = gdk_event_get_event_type(event);
    // A double click's second press comes as a press of its own first; touches count where they begin.
    if (type != GDK_BUTTON_PRESS && type != GDK_KEY_PRESS && type != GDK_TOUCH_BEGIN) {
        return FALSE;
    }
    const guint32 time = gdk_event_get_time(event);
    if (time != GDK_CURRENT_TIME && type == actions->lastType_ && time == actions->lastTime_) {
        return FALSE;  // the same press again
    }
    actions->lastType_ = type;
    actions->lastTime_ = time;
    ++actions->latest_;
    return FALSE;
}

}  // namespace halvik::platform
