#include "platform/gtk/web/web_permissions.h"

#include <algorithm>
#include <utility>

namespace halvik::platform {

PermissionKind permissionKind(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
        return PermissionKind::Notifications;
    }
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        if (webkit_user_media_permission_is_for_display_device(media)) {
            return PermissionKind::ScreenSharing;
        }
        const bool audio = webkit_user_media_permission_is_for_audio_device(media);
        const bool video = webkit_user_media_permission_is_for_video_device(media);
        if (audio && video) {
            return PermissionKind::CameraAndMicrophone;
        }
        return video ? PermissionKind::Camera : PermissionKind::Microphone;
    }
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
        return PermissionKind::Location;
    }
    if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) {
        return PermissionKind::PointerLock;
    }
    if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) {
        return PermissionKind::ProtectedMedia;
    }
    if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
        return PermissionKind::MediaDevices;
    }
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
        return PermissionKind::Clipboard;
    }
    if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) {
        return PermissionKind::StorageAccess;
    }
    if (WEBKIT_IS_INSTALL_MISSING_MEDIA_PLUGINS_PERMISSION_REQUEST(request)) {
        return PermissionKind::MediaPlugins;
    }
    return PermissionKind::Other;
}

WebPermissions::WebPermissions(WebKitWebView* view, PageRequests& events,
                               std::vector<std::string> notificationOrigins)
    : events_(events), notificationOrigins_(std::move(notificationOrigins)) {
    // WebKitGTK 2.50 answers a Notification.requestPermission() made while a page loads with "denied" and
    // no "permission-request" (one made later reaches permissionRequested), so the allowed origins are given
    // to every web process at its start: their pages find the permission granted and show notifications.
    WebKitWebContext* context = webkit_web_view_get_context(view);
    initializeNotifications(context, this);
    connections_.emplace_back(context, "initialize-notification-permissions",
                              G_CALLBACK(&WebPermissions::initializeNotifications), this);
    connections_.emplace_back(view, "permission-request", G_CALLBACK(&WebPermissions::permissionRequested),
                              this);
    connections_.emplace_back(view, "show-notification", G_CALLBACK(&WebPermissions::showNotification), this);
}

void WebPermissions::initializeNotifications(WebKitWebContext* context, gpointer self) {
    GList* allowed = nullptr;
    for (const auto& origin : static_cast<WebPermissions*>(self)->notificationOrigins_) {
        allowed = g_list_prepend(allowed, webkit_security_origin_new_for_uri(origin.c_str()));
    }
    webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
    g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

gboolean WebPermissions::permissionRequested(WebKitWebView* view, WebKitPermissionRequest* request,
                                             gpointer self) {
    // WebKit names no origin for most requests: the page's address stands for it. WebKit denies frames of
    // other origins itself (notifications, location, camera and microphone alike) without asking here.
    const char* uri = webkit_web_view_get_uri(view);
    PermissionRequest asked{.kind = permissionKind(request), .pageUrl = {}};
    if (uri != nullptr) {
        asked.pageUrl = uri;
    }
    bool allowed = false;  // what a failed decision amounts to
    runGuarded("permission request",
               [&] { allowed = static_cast<WebPermissions*>(self)->events_.permissionRequested(asked); });
    if (allowed) {
        webkit_permission_request_allow(request);
    } else {
        webkit_permission_request_deny(request);
    }
    return TRUE;
}

gboolean WebPermissions::showNotification(WebKitWebView*, WebKitNotification* notification, gpointer self) {
    auto* permissions = static_cast<WebPermissions*>(self);
    if (permissions->notifications_.size() >= kNotificationsWatched) {
        permissions->notifications_.pop_front();
    }
    permissions->notifications_.push_back(
        {notification,
         SignalConnection(notification, "clicked", G_CALLBACK(&WebPermissions::notificationClicked), self),
         SignalConnection(notification, "closed", G_CALLBACK(&WebPermissions::notificationClosed), self)});
    return FALSE;  // WebKit's own handler sends it to the desktop's notification service
}

void WebPermissions::notificationClicked(WebKitNotification*, gpointer self) {
    runGuarded("notification activated",
               [&] { static_cast<WebPermissions*>(self)->events_.notificationActivated(); });
}

void WebPermissions::notificationClosed(WebKitNotification* notification, gpointer self) {
    // Inside its own emission: the connection goes, the emission keeps the notification alive.
    auto& watched = static_cast<WebPermissions*>(self)->notifications_;
    std::erase_if(watched, [&](const Watched& w) { return w.notification == notification; });
}

}  // namespace halvik::platform
