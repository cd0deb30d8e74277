// Small readings of WebKit's navigation actions and policy decisions shared by the web view's files
// (loads and decisions, pop-ups). Main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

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

}  // namespace halvik::platform
