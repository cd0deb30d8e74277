#include "platform/gtk/web/touchpad_gestures.h"

namespace halvik::platform {

bool hasTouchpad(GdkSeat* seat) {
    if (seat == nullptr) {
        return false;
    }
    GList* devices = gdk_seat_get_slaves(seat, GDK_SEAT_CAPABILITY_ALL_POINTING);
    bool found = false;
    for (GList* device = devices; device != nullptr && !found; device = device->next) {
        found = gdk_device_get_source(GDK_DEVICE(device->data)) == GDK_SOURCE_TOUCHPAD;
    }
    g_list_free(devices);
    return found;
}

TouchpadGestures::TouchpadGestures(WebKitWebView* view, bool wanted) : view_(view), wanted_(wanted) {
    GdkDisplay* display = gdk_display_get_default();
    seat_ = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
    if (wanted_ && seat_ != nullptr) {
        connections_.emplace_back(seat_, "device-added", G_CALLBACK(&TouchpadGestures::devicesChanged), this);
        connections_.emplace_back(seat_, "device-removed", G_CALLBACK(&TouchpadGestures::devicesChanged),
                                  this);
    }
    apply();
}

void TouchpadGestures::apply() {
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    const gboolean on = wanted_ && hasTouchpad(seat_) ? TRUE : FALSE;
    if (webkit_settings_get_enable_back_forward_navigation_gestures(settings) != on) {
        webkit_settings_set_enable_back_forward_navigation_gestures(settings, on);
    }
}

void TouchpadGestures::devicesChanged(GdkSeat*, GdkDevice*, gpointer self) {
    runGuarded("touchpad gestures", [self] { static_cast<TouchpadGestures*>(self)->apply(); });
}

}  // namespace halvik::platform
