#include "platform/gtk/web/web_popups.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/glib_ptr.h"
#include "platform/gtk/web/web_navigation_action.h"

namespace halvik::platform {

struct WebPopups::Popup : Sweepable {
    GObjectPtr<WebKitWebView> view;
    std::vector<SignalConnection> connections;
    ~Popup() {
        connections.clear();
        gtk_widget_destroy(GTK_WIDGET(view.get()));
    }
};

namespace {

// An address a script gives an empty pop-up later is not one yet.
bool isRealAddress(const std::optional<std::string>& uri) {
    return uri && *uri != "about:blank";
}

}  // namespace

WebPopups::WebPopups(Report report, NoticeSink& notices)
    : report_(std::move(report)), notices_(notices), popups_("pop-up clean-up") {}

WebPopups::~WebPopups() = default;

std::size_t WebPopups::pending() const {
    return popups_.live();
}

GtkWidget* WebPopups::create(WebKitWebView* requester, WebKitNavigationAction* action) {
    if (isRealAddress(requestUri(action))) {
        report_(action);
        return nullptr;
    }
    if (popups_.live() >= kMaxStandIns) {
        // Each stand-in is a view with a share of the web process; a script asking in a loop must not
        // make them without end, nor fill the log.
        if (!std::exchange(refusalLogged_, true)) {
            notices_.platformNotice("pop-up refused: " + std::to_string(kMaxStandIns) +
                                    " empty pop-ups already wait for an address; the page gets null");
        }
        return nullptr;
    }
    // The script holds the new window and may give it an address later: a view that is never shown
    // stands in for it until then.
    auto popup = std::make_unique<Popup>();
    popup->view.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new_with_related_view(requester))));
    WebKitWebView* view = popup->view.get();
    popup->connections.emplace_back(view, "decide-policy", G_CALLBACK(&WebPopups::decidePolicy), this);
    popup->connections.emplace_back(view, "create", G_CALLBACK(&WebPopups::createRequested), this);
    popup->connections.emplace_back(view, "close", G_CALLBACK(&WebPopups::closed), this);
    popups_.add(std::move(popup));
    return GTK_WIDGET(view);
}

GtkWidget* WebPopups::createRequested(WebKitWebView* view, WebKitNavigationAction* action, gpointer self) {
    GtkWidget* created = nullptr;
    runGuarded("pop-up request", [&] { created = static_cast<WebPopups*>(self)->create(view, action); });
    return created;
}

gboolean WebPopups::decidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self) {
    if (!isNavigation(type)) {
        return FALSE;
    }
    WebKitNavigationAction* action = navigationAction(decision);
    if (!isRealAddress(requestUri(action))) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    webkit_policy_decision_ignore(decision);
    runGuarded("pop-up address", [&] {
        auto* popups = static_cast<WebPopups*>(self);
        popups->release(view);
        popups->report_(action);
    });
    return TRUE;
}

void WebPopups::closed(WebKitWebView* view, gpointer self) {
    runGuarded("pop-up closed", [&] { static_cast<WebPopups*>(self)->release(view); });
}

void WebPopups::release(WebKitWebView* view) {
    if (Popup* popup = popups_.find([view](const Popup& p) { return p.view.get() == view && !p.ended(); })) {
        popups_.end(*popup);
        refusalLogged_ = false;
    }
}

}  // namespace halvik::platform
