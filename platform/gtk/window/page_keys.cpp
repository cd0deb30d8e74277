#include "platform/gtk/window/page_keys.h"

#include <utility>

namespace halvik::platform {
namespace {

bool isArrow(guint keyval) {
    switch (keyval) {
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up:
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down:
        case GDK_KEY_Left:
        case GDK_KEY_KP_Left:
        case GDK_KEY_Right:
        case GDK_KEY_KP_Right:
            return true;
        default:
            return false;
    }
}

bool isMenuKey(const GdkEventKey& event) {
    return event.keyval == GDK_KEY_F10 && (event.state & gtk_accelerator_get_default_mod_mask()) == 0;
}

}  // namespace

PageKeys::PageKeys(GtkWindow* window, GtkWidget* view, std::function<bool(const GdkEventKey&)> reserved,
                   GtkWindow* menus, std::function<bool()> openMenus)
    : window_(window),
      view_(view),
      menus_(menus != nullptr ? menus : window),
      reserved_(std::move(reserved)),
      openMenus_(std::move(openMenus)),
      // Before GtkWindow's own handler (the signal runs it last), which activates accelerators first.
      connection_(window, "key-press-event", G_CALLBACK(&PageKeys::keyPressed), this) {}

gboolean PageKeys::keyPressed(GtkWidget*, GdkEventKey* event, gpointer self) {
    bool handled = false;
    runGuarded("key press", [&] { handled = static_cast<PageKeys*>(self)->route(event); });
    return handled ? GDK_EVENT_STOP : GDK_EVENT_PROPAGATE;
}

bool PageKeys::route(GdkEventKey* event) {
    const Press press{event->time, event->hardware_keycode, event->keyval};
    if (press == ran_) {
        return true;  // the page gave back a reserved key whose item has run
    }
    if (gtk_window_get_focus(window_) != view_ || isArrow(event->keyval)) {
        return openMenus_ && isMenuKey(*event) && openMenus_();
    }
    const bool reserved = reserved_(*event);
    if (reserved) {
        ran_ = press;
    }
    if (gtk_window_propagate_key_event(window_, event)) {
        // The page has it now and answers later. Its item may open a dialog with a loop of its own, so
        // the page sees the key first.
        if (reserved) {
            gtk_window_activate_key(menus_, event);
        }
        return true;
    }
    // Given back: the menus, then the window's own bindings (Tab leaves the page). GtkWindow's handler
    // must not see it, since it would send it to the page again, and the page would give it back again.
    if (!gtk_window_activate_key(menus_, event) && !(openMenus_ && isMenuKey(*event) && openMenus_())) {
        gtk_bindings_activate_event(G_OBJECT(window_), event);
    }
    return true;
}

}  // namespace halvik::platform
