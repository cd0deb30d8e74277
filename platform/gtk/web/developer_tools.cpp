#include "platform/gtk/web/developer_tools.h"

namespace halvik::platform {

bool opensInspector(const GdkEventKey& event) {
    const auto modifiers = event.state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK);
    return modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK) &&
           (event.keyval == GDK_KEY_I || event.keyval == GDK_KEY_i);
}

DeveloperTools::DeveloperTools(WebKitWebView* view, bool enabled) {
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view), enabled);
    if (enabled) {
        // Before WebKit's own handler, which would send the key to the page: the inspector is the
        // browser's, whatever the page does with keys.
        key_.emplace(view, "key-press-event", G_CALLBACK(&DeveloperTools::keyPressed), nullptr);
    }
}

gboolean DeveloperTools::keyPressed(GtkWidget* view, GdkEventKey* event, gpointer) {
    if (!opensInspector(*event)) {
        return GDK_EVENT_PROPAGATE;
    }
    webkit_web_inspector_show(webkit_web_view_get_inspector(WEBKIT_WEB_VIEW(view)));
    return GDK_EVENT_STOP;
}

}  // namespace halvik::platform
