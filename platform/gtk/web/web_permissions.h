// WebPermissions: a web view's permission requests and notifications. The origins given are allowed
// notifications before their pages ask (on the view's web context, for every web process it starts later);
// every other request (notifications,
// camera, location, ...) is put to PageRequests::permissionRequested with what was asked and the page's
// address, and allowed or denied by its answer, never by asking the user. Notifications the page then
// shows go to the desktop through WebKit's own handler (org.freedesktop.Notifications on the session bus,
// with their title and body); a click on one reaches PageRequests::notificationActivated. Owned by
// GtkWebView, main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <list>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

// What a WebKit permission request asks for.
PermissionKind permissionKind(WebKitPermissionRequest* request);

class WebPermissions {
  public:
    // `view` and `events` must outlive this.
    WebPermissions(WebKitWebView* view, PageRequests& events, std::vector<std::string> notificationOrigins);
    WebPermissions(const WebPermissions&) = delete;
    WebPermissions& operator=(const WebPermissions&) = delete;

  private:
    static void initializeNotifications(WebKitWebContext* context, gpointer self);
    static gboolean permissionRequested(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self);
    static gboolean showNotification(WebKitWebView*, WebKitNotification* notification, gpointer self);
    static void notificationClicked(WebKitNotification*, gpointer self);
    static void notificationClosed(WebKitNotification* notification, gpointer self);

    // How many shown notifications keep their click handler; the oldest go first.
    static constexpr std::size_t kNotificationsWatched = 32;

    struct Watched {
        WebKitNotification* notification;
        SignalConnection clicked;
        SignalConnection closed;
    };

    PageRequests& events_;
    const std::vector<std::string> notificationOrigins_;
    std::list<Watched> notifications_;
    std::vector<SignalConnection> connections_;
};

}  // namespace halvik::platform
