#include "platform/gtk/web/session_state.h"

#include <memory>

#include "platform/glib_ptr.h"

namespace halvik::platform {
namespace {

struct SessionStateUnref {
    void operator()(WebKitWebViewSessionState* state) const { webkit_web_view_session_state_unref(state); }
};
using SessionStatePtr = std::unique_ptr<WebKitWebViewSessionState, SessionStateUnref>;

}  // namespace

std::string savedSessionState(WebKitWebView* view) {
    if (webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view)) == nullptr) {
        return {};
    }
    const SessionStatePtr state(webkit_web_view_get_session_state(view));
    const GBytesPtr bytes(state ? webkit_web_view_session_state_serialize(state.get()) : nullptr);
    if (!bytes) {
        return {};
    }
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    return std::string(data != nullptr ? data : "", size);
}

bool restoreSessionState(WebKitWebView* view, const std::string& state) {
    if (state.empty()) {
        return false;
    }
    const GBytesPtr bytes(g_bytes_new(state.data(), state.size()));
    const SessionStatePtr session(webkit_web_view_session_state_new(bytes.get()));
    if (!session) {
        return false;
    }
    // WebKit restores only the list; the current item is loaded by going to it.
    webkit_web_view_restore_session_state(view, session.get());
    WebKitBackForwardListItem* current =
        webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view));
    if (current == nullptr) {
        return false;
    }
    webkit_web_view_go_to_back_forward_list_item(view, current);
    return true;
}

}  // namespace halvik::platform
