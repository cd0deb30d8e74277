// What a page may use beyond showing itself: the backend's own pages may show desktop notifications (the
// CRM is the user's own program, so nobody is asked); every other permission, and notifications from any
// other page, is denied and worth one log line naming what was asked. Pure functions; Page applies
// them to the web view's requests on the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/desktop.h"

namespace halvik {

// True only for notifications asked by a page of the backend (http, host "127.0.0.1" as written, `port`).
bool permissionGranted(const platform::PermissionRequest& request, std::int64_t port);

// The backend's origin, whose pages find notifications allowed from the start: "http://127.0.0.1:<port>".
std::string notificationOrigin(std::int64_t port);

// The words for `kind` in the log: "notifications", "camera", "camera and microphone", "location", ...
std::string permissionName(platform::PermissionKind kind);

// "permission denied: camera, asked by http://…" (or "… asked by no page" before any load).
std::string permissionDeniedLine(const platform::PermissionRequest& request);

}  // namespace halvik
