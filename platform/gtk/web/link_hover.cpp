#include "platform/gtk/web/link_hover.h"

#include <utility>

namespace halvik::platform {

LinkHover::LinkHover(WebKitWebView* view, Changed changed) : changed_(std::move(changed)) {
    connections_.emplace_back(view, "mouse-target-changed", G_CALLBACK(&LinkHover::targetChanged), this);
    connections_.emplace_back(view, "leave-notify-event", G_CALLBACK(&LinkHover::pointerLeft), this);
}

void LinkHover::targetChanged(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer self) {
    std::optional<std::string> url;
    if (webkit_hit_test_result_context_is_link(hit)) {
        if (const char* uri = webkit_hit_test_result_get_link_uri(hit); uri != nullptr && *uri != '\0') {
            url = uri;
        }
    }
    static_cast<LinkHover*>(self)->report(std::move(url));
}

gboolean LinkHover::pointerLeft(GtkWidget*, GdkEventCrossing*, gpointer self) {
    // WebKit tells of no new target when the pointer leaves the view over a link (into the strip, out of
    // the window).
    static_cast<LinkHover*>(self)->report(std::nullopt);
    return GDK_EVENT_PROPAGATE;
}

void LinkHover::report(std::optional<std::string> url) {
    if (url == shown_) {
        return;
    }
    shown_ = std::move(url);
    runGuarded("link hover", [&] { changed_(shown_); });
}

}  // namespace halvik::platform
