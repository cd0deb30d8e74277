// Small readings of WebKit's navigation actions, policy decisions and script results shared by the web
// view's files (loads and decisions, pop-ups). Main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "platform/glib_ptr.h"

namespace halvik::platform {

// The address the action goes to; none when it has no request or an empty address.
inline std::optional<std::string> requestUri(WebKitNavigationAction* action) {
    WebKitURIRequest* request = action != nullptr ? webkit_navigation_action_get_request(action) : nullptr;
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    if (uri == nullptr || *uri == '\0') {
        return std::nullopt;
    }
    return std::string(uri);
}

// Navigation and new-window decisions carry a navigation action; response decisions do not.
inline bool isNavigation(WebKitPolicyDecisionType type) {
    return type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION ||
           type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
}

// The action of a navigation or new-window decision.
inline WebKitNavigationAction* navigationAction(WebKitPolicyDecision* decision) {
    return webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
}

// What a script run with webkit_web_view_evaluate_javascript gave, read in its callback: `value` is null
// when the script failed; `cancelled` when its cancellable was, because whoever asked has gone.
struct ScriptResult {
    bool cancelled = false;
    GObjectPtr<JSCValue> value;
};
inline ScriptResult scriptResult(GObject* view, GAsyncResult* result) {
    GError* error = nullptr;
    ScriptResult read{.value = GObjectPtr<JSCValue>(
                          webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error))};
    const GErrorPtr failure(error);
    read.cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    return read;
}

}  // namespace halvik::platform
