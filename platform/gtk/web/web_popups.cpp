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

namespace {

struct NavigationActionFree {
    void operator()(WebKitNavigationAction* action) const { webkit_navigation_action_free(action); }
};

}  // namespace

struct WebPopups::Popup : Sweepable {
    GObjectPtr<WebKitWebView> view;  // null once a window has taken it
    std::vector<SignalConnection> connections;
    // The action that asked for the window: the user's press behind a document written into it.
    std::unique_ptr<WebKitNavigationAction, NavigationActionFree> opening;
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

// Whether an empty window's document has anything in it: the script wrote one.
constexpr const char* kHasContent =
    "!!(document.title || (document.body && document.body.childNodes.length) || document.head && "
    "document.head.childNodes.length)";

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
      windows_("pop-up window clean-up"),
      reads_(g_cancellable_new()) {}

WebPopups::~WebPopups() {
    g_cancellable_cancel(reads_.get());
    // The windows' views are related to the stand-ins' owner: they go first.
    windows_.clear();
}

void WebPopups::openerLeft() {
    // Never shown and out of every script's reach: each would hold a share of the web process and a
    // place among the few stand-ins until the end of the run.
    while (Popup* waiting = popups_.find([](const Popup& p) { return !p.ended(); })) {
        popups_.end(*waiting);
    }
    refusalLogged_ = false;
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
    popup->opening.reset(webkit_navigation_action_copy(action));
    popup->addressAtOpen = addressed;
    popup->openerWidth = gtk_widget_get_allocated_width(GTK_WIDGET(requester));
    popup->openerHeight = gtk_widget_get_allocated_height(GTK_WIDGET(requester));
    popup->view.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new_with_related_view(requester))));
    WebKitWebView* view = popup->view.get();
    popup->connections.emplace_back(view, "decide-policy", G_CALLBACK(&WebPopups::decidePolicy), this);
    popup->connections.emplace_back(view, "create", G_CALLBACK(&WebPopups::createRequested), this);
    popup->connections.emplace_back(view, "close", G_CALLBACK(&WebPopups::closed), this);
    if (!addressed) {
        // A script may write the empty window's document itself instead of giving it an address.
        popup->connections.emplace_back(view, "load-changed", G_CALLBACK(&WebPopups::standInLoaded), this);
        popup->connections.emplace_back(view, "print", G_CALLBACK(&WebPopups::printRequested), this);
        popup->connections.emplace_back(view, "notify::title", G_CALLBACK(&WebPopups::titleNotified), this);
    }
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
        placement = place_(action, {.addressAtOpen = popup->addressAtOpen}, features);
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
    if (decision != nullptr) {
        window.webView().decide(decision, type);
    }
    window.show();
}

void WebPopups::standInLoaded(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    // Its blank page has loaded; a script that writes the document at once has written it by now.
    if (event != WEBKIT_LOAD_FINISHED) {
        return;
    }
    auto* popups = static_cast<WebPopups*>(self);
    webkit_web_view_evaluate_javascript(view, kHasContent, -1, nullptr, nullptr, popups->reads_.get(),
                                        &WebPopups::contentRead, self);
}

void WebPopups::contentRead(GObject* view, GAsyncResult* result, gpointer self) {
    const ScriptResult read = scriptResult(view, result);
    if (read.cancelled) {
        return;  // this object has gone
    }
    JSCValue* value = read.value.get();
    if (value != nullptr && jsc_value_is_boolean(value) && jsc_value_to_boolean(value)) {
        runGuarded("pop-up written", [&] { static_cast<WebPopups*>(self)->written(WEBKIT_WEB_VIEW(view)); });
    }
}

gboolean WebPopups::printRequested(WebKitWebView* view, WebKitPrintOperation*, gpointer self) {
    // Shown first, so that WebKit's print dialog has the new window to stand over.
    runGuarded("pop-up print", [&] { static_cast<WebPopups*>(self)->written(view); });
    return FALSE;
}

void WebPopups::titleNotified(GObject* view, GParamSpec*, gpointer self) {
    const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(view));
    if (title != nullptr && *title != '\0') {
        runGuarded("pop-up titled", [&] { static_cast<WebPopups*>(self)->written(WEBKIT_WEB_VIEW(view)); });
    }
}

void WebPopups::written(WebKitWebView* view) {
    Popup* popup = popups_.find([view](const Popup& p) { return p.view.get() == view && !p.ended(); });
    if (popup == nullptr || !host_) {
        return;  // shown already, or given an address meanwhile
    }
    const PopupFeatures features = popupFeatures(view, popup->openerWidth, popup->openerHeight);
    const PopupPlacement placement = place_(popup->opening.get(), {.written = true}, features);
    if (placement.kind == PopupPlacement::Kind::OwnWindow && placement.events != nullptr) {
        openWindow(*popup, features, *placement.events, nullptr,
                   WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION);
    }
    // Otherwise it stays a stand-in, out of sight, until its opener leaves.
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
