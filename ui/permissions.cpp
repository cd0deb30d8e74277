#include "ui/permissions.h"

#include "ui/navigation.h"

namespace halvik {

bool permissionGranted(const platform::PermissionRequest& request, std::int64_t port) {
    return request.kind == platform::PermissionKind::Notifications && request.pageUrl &&
           isBackendHttpPage(*request.pageUrl, port);
}

std::string notificationOrigin(std::int64_t port) {
    return "http://127.0.0.1:" + std::to_string(port);
}

std::string permissionName(platform::PermissionKind kind) {
    using platform::PermissionKind;
    switch (kind) {
        case PermissionKind::Notifications:
            return "notifications";
        case PermissionKind::Camera:
            return "camera";
        case PermissionKind::Microphone:
            return "microphone";
        case PermissionKind::CameraAndMicrophone:
            return "camera and microphone";
        case PermissionKind::ScreenSharing:
            return "screen sharing";
        case PermissionKind::Location:
            return "location";
        case PermissionKind::PointerLock:
            return "pointer lock";
        case PermissionKind::ProtectedMedia:
            return "protected media (key system)";
        case PermissionKind::MediaDevices:
            return "list of cameras and microphones";
        case PermissionKind::Clipboard:
            return "clipboard";
        case PermissionKind::StorageAccess:
            return "storage access";
        case PermissionKind::MediaPlugins:
            return "media plugin installation";
        case PermissionKind::Other:
            break;
    }
    return "an unknown permission";
}

std::string permissionDeniedLine(const platform::PermissionRequest& request) {
    return "permission denied: " + permissionName(request.kind) + ", asked by " +
           (request.pageUrl ? *request.pageUrl : std::string("no page"));
}

}  // namespace halvik
