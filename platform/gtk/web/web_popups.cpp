#include "platform/gtk/web/web_popups.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/glib_ptr.h"
#include "platform/gtk/web/web_navigation_action.h"
#include "platform/gtk/window/popup_window.h"

namespace halvik::platform {

struct WebPopups::Popup : Sweepable {
    GObjectPtr<WebKitWebView> view;  // null once a window has taken it
    std::vector<SignalConnection> connections;
    bool addressAtOpen = false;
    // The size of the view that asked, which WebKit gives a window that asked for none.
    int openerWidth = 0;
    int openerHeight = 0;
    ~Popup() {
        connections.clear();
        if (view) {
            gtk_widget_destroy(GTK_WIDGET(view.get()));
        }
    }
};

namespace {

// An address a script gives an empty pop-up later is not one yet.
bool isRealAddress(const std::optional<std::string>& uri) {
    return uri && *uri != "about:blank";
}

// window.open, as against a link or a form with a new-window target.
bool byScript(WebKitNavigationAction* action) {
    return webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_OTHER;
}

}  // namespace

PopupFeatures popupFeatures(WebKitWebView* view, int openerWidth, int openerHeight) {
    // As WebKitGTK 2.50 reports them (measured): a window that asked for no size gets the size of the
    // view that opened it, and the toolbar reads the other way round ("toolbar=no" and "location=no"
    // both turn it on, no features leave it off).
    WebKitWindowProperties* properties = webkit_web_view_get_window_properties(view);
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(properties, &geometry);
    const bool sized = geometry.width != openerWidth || geometry.height != openerHeight;
    return {.width = sized ? geometry.width : 0,
            .height = sized ? geometry.height : 0,
            .toolbar = webkit_window_properties_get_toolbar_visible(properties) == FALSE,
            .locationbar = webkit_window_properties_get_locationbar_visible(properties) != FALSE,
            .menubar = webkit_window_properties_get_menubar_visible(properties) != FALSE,
            .statusbar = webkit_window_properties_get_statusbar_visible(properties) != FALSE,
            .scrollbars = webkit_window_properties_get_scrollbars_visible(properties) != FALSE,
            .resizable = webkit_window_properties_get_resizable(properties) != FALSE};
}

WebPopups::WebPopups(Report report, Place place, NoticeSink& notices)
    : report_(std::move(report)),
      place_(std::move(place)),
      notices_(notices),
      popups_("pop-up clean-up"),
      windows_("pop-up window clean-up") {}

WebPopups::~WebPopups() {
    // The windows' views are related to the stand-ins' owner: they go first.
    windows_.clear();
}

std::size_t WebPopups::pending() const {
    return popups_.live();
}

GtkWidget* WebPopups::create(WebKitWebView* requester, WebKitNavigationAction* action) {
    const bool addressed = isRealAddress(requestUri(action));
    if (addressed && !byScript(action)) {
        report_(action);
        return nullptr;
    }
    if (popups_.live() >= kMaxStandIns) {
        // Each stand-in is a view with a share of the web process; a script asking in a loop must not
        // make them without end, nor fill the log.
        if (!std::exchange(refusalLogged_, true)) {
            notices_.platformNotice("pop-up refused: " + std::to_string(kMaxStandIns) +
                                    " pop-ups already wait for their address; the page gets null");
        }
        return nullptr;
    }
    // The script holds the new window, and its features come with it only after this returns: a view
    // that is not shown stands in for it until WebKit asks to load its address.
    auto popup = std::make_unique<Popup>();
    popup->addressAtOpen = addressed;
    popup->openerWidth = gtk_widget_get_allocated_width(GTK_WIDGET(requester));
    popup->openerHeight = gtk_widget_get_allocated_height(GTK_WIDGET(requester));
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
    if (!isRealAddress(requestUri(navigationAction(decision)))) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // Kept alive here: the stand-in that brought it may go while it is answered.
    const GObjectPtr<WebKitPolicyDecision> held(WEBKIT_POLICY_DECISION(g_object_ref(decision)));
    runGuarded("pop-up address", [&] { static_cast<WebPopups*>(self)->addressed(view, decision, type); });
    return TRUE;
}

void WebPopups::addressed(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type) {
    Popup* popup = popups_.find([view](const Popup& p) { return p.view.get() == view && !p.ended(); });
    WebKitNavigationAction* action = navigationAction(decision);
    PopupPlacement placement;
    PopupFeatures features;
    if (popup != nullptr && host_) {
        features = popupFeatures(view, popup->openerWidth, popup->openerHeight);
        placement = place_(action, popup->addressAtOpen, features);
    }
    if (placement.kind == PopupPlacement::Kind::OwnWindow && placement.events != nullptr) {
        openWindow(*popup, features, *placement.events, decision, type);
        return;
    }
    webkit_policy_decision_ignore(decision);
    release(view);
    if (placement.kind == PopupPlacement::Kind::InPlace) {
        report_(action);
    }
}

void WebPopups::openWindow(Popup& popup, const PopupFeatures& features, PopupEvents& events,
                           WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    // The stand-in lets go of its view, which the window takes over with everything else of a page's view.
    popup.connections.clear();
    GObjectPtr<WebKitWebView> view = std::move(popup.view);
    popups_.end(popup);
    refusalLogged_ = false;
    auto& window = windows_.add(
        std::make_unique<GtkPopupWindow>(std::move(view), host_, features, events, notices_,
                                         [this](GtkPopupWindow& ended) { windows_.end(ended); }));
    window.webView().decide(decision, type);
    window.show();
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
