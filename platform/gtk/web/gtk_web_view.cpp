#include "platform/gtk/web/gtk_web_view.h"

#include <algorithm>
#include <utility>

#include "platform/gtk/web/compositing.h"
#include "platform/gtk/web/editing.h"
#include "platform/gtk/web/held_file_inputs.h"
#include "platform/gtk/web/session_state.h"
#include "platform/gtk/web/spelling_word.h"
#include "platform/gtk/web/web_navigation_action.h"

namespace halvik::platform {

namespace {

LoadFailure classify(const GError* error, bool stoppedByLimit) {
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
        return stoppedByLimit ? LoadFailure::Network : LoadFailure::Replaced;
    }
    if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR) {
        return LoadFailure::StoppedByPolicy;
    }
    return LoadFailure::Network;
}

}  // namespace

GtkWebView::GtkWebView(ShellWebContext& context, const WebViewSettings& settings, PageEvents& events,
                       PageRequests& requests, NoticeSink& notices, unsigned loadLimitSeconds)
    : GtkWebView(&context, nullptr, settings, events, requests, notices, loadLimitSeconds) {}

GtkWebView::GtkWebView(GObjectPtr<WebKitWebView> related, std::shared_ptr<const PopupHost> host,
                       PopupEvents& events, PageRequests& requests, NoticeSink& notices)
    : GtkWebView(nullptr, std::move(related), host->content, events, requests, notices, 60) {
    popups_.setHost(std::move(host));
}

GtkWebView::GtkWebView(ShellWebContext* context, GObjectPtr<WebKitWebView> related,
                       const WebViewSettings& settings, PageEvents& events, PageRequests& requests,
                       NoticeSink& notices, unsigned loadLimitSeconds)
    : loadLimitSeconds_(loadLimitSeconds),
      events_(events),
      notices_(notices),
      contextNotices_(context != nullptr ? std::optional(context->listen(notices)) : std::nullopt),
      view_(context != nullptr
                ? WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new_with_context(context->context())))
                : related.release()),
      pending_(g_cancellable_new()),
      popups_([this](WebKitNavigationAction* action) { popupAddressed(action); },
              [this](WebKitNavigationAction* action, WebPopups::Opening opening,
                     const PopupFeatures& features) { return placePopup(action, opening, features); },
              notices),
      downloads_(view_.get(), requests),
      droppedFiles_(view_.get(), notices),
      fileChooser_(view_.get(), requests),
      printing_(view_.get()),
      zoomWheel_(GTK_WIDGET(view_.get()), [&events](bool in) { events.zoomWheeled(in); }),
      linkHover_(view_.get(), [&events](const std::optional<std::string>& url) { events.linkHovered(url); }),
      permissions_(view_.get(), requests, settings.notificationOrigins),
      developerTools_(view_.get(), settings.developerTools),
      userActions_(GTK_WIDGET(view_.get())),
      closing_(view_.get(), events, notices),
      contextMenu_(
          view_.get(),
          [&events](PageMenuAction action, const std::optional<std::string>& address) {
              return events.pageMenuItem(action, address);
          },
          [this](const std::string& url) {
              // No press reaches the view while its menu is open: the latest is the one that opened it.
              events_.pageMenuHandOut({.url = url, .userAction = userActions_.latest(), .page = page_});
          }),
      // A related view shares the main view's content rules: only the main view makes the rule.
      mainPageFilter_(view_.get(),
                      context != nullptr ? settings.mainPageAddresses : std::vector<std::string>{},
                      context != nullptr ? context->contentRulesFolder() : std::filesystem::path{}, notices),
      neighbourLoads_(view_.get(), settings.mainPageAddresses, notices) {
    WebKitSettings* web = webkit_web_view_get_settings(view_.get());
    if (!settings.applicationName.empty()) {
        webkit_settings_set_user_agent_with_application_details(web, settings.applicationName.c_str(),
                                                                nullptr);
    }
    if (context != nullptr) {  // a pop-up's view shares its opener's settings, and so the swipes
        gestures_.emplace(view_.get(), settings.backForwardGestures);
    }
    if (context != nullptr) {  // a pop-up's view has its opener's settings
        if (const auto notice = chooseCompositing(web)) {
            runGuarded("compositing notice", [&] { notices_.platformNotice(*notice); });
        }
        drawingCheck_.emplace(view_.get(), notices);
    }
    if (context != nullptr) {  // a pop-up's view shares its opener's scripts
        holdFileInputsWhileChoosing(view_.get());
    }
    if (context != nullptr && !settings.spellingLanguages.empty()) {
        // The context's, turned on by the main view when first wanted.
        spelling_.emplace(view_.get(), settings.spellingLanguages, [this](const std::string& notice) {
            runGuarded("spelling notice", [&] { notices_.platformNotice(notice); });
        });
        selectWordsForSpelling(view_.get());
    }
    if (context != nullptr) {
        pastedImages_.emplace(view_.get(), [this](const std::string& notice) {
            runGuarded("pasted image notice", [&] { notices_.platformNotice(notice); });
        });
    }
    WebKitWebView* view = view_.get();
    connections_.emplace_back(view, "decide-policy", G_CALLBACK(&GtkWebView::decidePolicy), this);
    connections_.emplace_back(view, "create", G_CALLBACK(&GtkWebView::createRequested), this);
    connections_.emplace_back(view, "load-changed", G_CALLBACK(&GtkWebView::loadChanged), this);
    connections_.emplace_back(view, "load-failed", G_CALLBACK(&GtkWebView::loadFailed), this);
    connections_.emplace_back(view, "web-process-terminated", G_CALLBACK(&GtkWebView::processTerminated),
                              this);
    connections_.emplace_back(view, "notify::title", G_CALLBACK(&GtkWebView::titleNotified), this);
    if (context != nullptr && !settings.firstDocument.empty()) {
        loadHtml(settings.firstDocument);
    } else if (context != nullptr && !settings.firstAddress.empty()) {
        loadUri(settings.firstAddress);
    }
}

GtkWebView::~GtkWebView() {
    g_cancellable_cancel(pending_.get());
    connections_.clear();
    loadLimit_.remove();
}

void GtkWebView::loadHtml(const std::string& html) {
    loadLimit_.remove();
    stoppedByLimit_ = false;
    webkit_web_view_load_html(view_.get(), html.c_str(), nullptr);
}

void GtkWebView::loadUri(const std::string& uri) {
    // Armed first: the load this one replaces reports its end (cancelled, then finished) only afterwards.
    loadLimit_.reset(g_timeout_add_seconds(loadLimitSeconds_, &GtkWebView::loadTimedOut, this));
    limitedLoadStarted_ = false;
    stoppedByLimit_ = false;
    webkit_web_view_load_uri(view_.get(), uri.c_str());
}

void GtkWebView::edit(EditCommand command) {
    executeEditing(view_.get(), command);
}

std::optional<std::string> GtkWebView::currentUri() {
    const char* uri = webkit_web_view_get_uri(view_.get());
    if (uri == nullptr) {
        return std::nullopt;
    }
    return std::string(uri);
}

void GtkWebView::goBack() {
    if (webkit_web_view_can_go_back(view_.get())) {
        webkit_web_view_go_back(view_.get());
    }
}

void GtkWebView::goForward() {
    if (webkit_web_view_can_go_forward(view_.get())) {
        webkit_web_view_go_forward(view_.get());
    }
}

void GtkWebView::reload() {
    webkit_web_view_reload(view_.get());
}

void GtkWebView::setZoom(double factor) {
    if (webkit_web_view_get_zoom_level(view_.get()) != factor) {
        webkit_web_view_set_zoom_level(view_.get(), factor);
    }
}

void GtkWebView::print() {
    printing_.print();
}

void GtkWebView::askToClose(std::function<void(bool agreed)> answer) {
    closing_.askToClose(std::move(answer));
}

void GtkWebView::download(const std::string& uri) {
    // The download belongs to this view: its destination is asked as for any other of the page's.
    GObjectPtr<WebKitDownload> started(webkit_web_view_download_uri(view_.get(), uri.c_str()));
}

std::string GtkWebView::sessionState() {
    return savedSessionState(view_.get());
}

bool GtkWebView::restoreSession(const std::string& state) {
    return restoreSessionState(view_.get(), state);
}

NavigationRequest GtkWebView::requestFor(WebKitNavigationAction* action) const {
    const bool byTheUser = action != nullptr && webkit_navigation_action_is_user_gesture(action);
    return {.url = requestUri(action), .userAction = byTheUser ? userActions_.latest() : 0, .page = page_};
}

gboolean GtkWebView::decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer self) {
    auto* webView = static_cast<GtkWebView*>(self);
    if (!isNavigation(type)) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (webView->refuseToShow(response) || webView->keepOffTheMainView(response)) {
            return TRUE;
        }
        webView->responseArrived(response);
        return FALSE;  // WebKit shows what it can and downloads the rest
    }
    const NavigationRequest request = webView->requestFor(navigationAction(decision));
    auto answer = NavigationAnswer::Drop;  // what a failed decision amounts to: nothing loads
    runGuarded("navigation decision", [&] { answer = webView->events_.decideNavigation(request); });
    if (answer == NavigationAnswer::Drop) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (answer == NavigationAnswer::SaveOnly && request.url) {
        // A link offered with `download` becomes a download without asking again; anything else comes
        // back as a response to show, which refuseToShow() drops.
        webView->saveOnly_.push_back(*request.url);
        if (webView->saveOnly_.size() > kSaveOnlyKept) {
            webView->saveOnly_.pop_front();
        }
    }
    webkit_policy_decision_use(decision);
    return TRUE;
}

gboolean GtkWebView::refuseToShow(WebKitResponsePolicyDecision* decision) {
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
    const auto saved = std::find(saveOnly_.begin(), saveOnly_.end(), uri != nullptr ? uri : "");
    if (uri == nullptr || saved == saveOnly_.end()) {
        return FALSE;
    }
    saveOnly_.erase(saved);
    if (webkit_response_policy_decision_is_main_frame_main_resource(decision)) {
        // A page's export sent to the main page (a script's location = "data:..."), shown by no one.
        webkit_policy_decision_download(WEBKIT_POLICY_DECISION(decision));
        return TRUE;
    }
    ++refused_;
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return TRUE;
}

gboolean GtkWebView::keepOffTheMainView(WebKitResponsePolicyDecision* decision) {
    // A navigation with no user action is let through for the page's frames, since WebKit does not say
    // whether it is a frame's; here, with its answer, the main page's is told apart and stopped.
    if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) {
        return FALSE;
    }
    const char* uri = webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(decision));
    bool mayShow = false;
    runGuarded("main page answer", [&] {
        mayShow = events_.pageMayShow({.url = uri != nullptr ? std::optional<std::string>(uri) : std::nullopt,
                                       .userAction = 0,
                                       .page = page_});
    });
    if (mayShow) {
        return FALSE;
    }
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return TRUE;
}

void GtkWebView::responseArrived(WebKitResponsePolicyDecision* decision) {
    // Told before WebKit lets the page go on: what the answer does to the view (its zoom) is in place
    // before the page is laid out. A response the view cannot show becomes a download and changes nothing.
    if (!webkit_response_policy_decision_is_main_frame_main_resource(decision) ||
        !webkit_response_policy_decision_is_mime_type_supported(decision)) {
        return;
    }
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
    runGuarded("page arriving", [&] { events_.pageArriving(uri != nullptr ? uri : ""); });
}

GtkWidget* GtkWebView::createRequested(WebKitWebView* view, WebKitNavigationAction* action, gpointer self) {
    GtkWidget* created = nullptr;
    runGuarded("pop-up request",
               [&] { created = static_cast<GtkWebView*>(self)->popups_.create(view, action); });
    return created;
}

PopupPlacement GtkWebView::placePopup(WebKitNavigationAction* action, WebPopups::Opening opening,
                                      const PopupFeatures& features) {
    PopupRequest request{.navigation = requestFor(action),
                         .byScript = true,
                         .addressAtOpen = opening.addressAtOpen,
                         .written = opening.written,
                         .features = features};
    if (opening.written) {
        request.navigation.url = "about:blank";
    }
    PopupPlacement placement;  // a failed answer loads in place, as every pop-up did before
    runGuarded("pop-up placement", [&] { placement = events_.placePopup(request); });
    return placement;
}

void GtkWebView::decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (!decidePolicy(view_.get(), decision, type, this)) {
        webkit_policy_decision_use(decision);
    }
}

void GtkWebView::popupAddressed(WebKitNavigationAction* action) {
    if (const NavigationRequest request = requestFor(action); request.url) {
        events_.popupRequested(request);
    }
}

void GtkWebView::titleNotified(GObject*, GParamSpec*, gpointer self) {
    auto* webView = static_cast<GtkWebView*>(self);
    const char* title = webkit_web_view_get_title(webView->view_.get());
    runGuarded("title change", [&] { webView->events_.titleChanged(title != nullptr ? title : ""); });
}

void GtkWebView::loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto* webView = static_cast<GtkWebView*>(self);
    if (event == WEBKIT_LOAD_STARTED) {
        webView->limitedLoadStarted_ = true;
        webView->loadFailed_ = false;
        webView->stoppedByLimit_ = false;  // what the limit stopped, if anything, has ended
    } else if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) {
        webView->limitedLoadAnswered();
    }
    if (event == WEBKIT_LOAD_COMMITTED) {
        ++webView->page_;
        webView->popups_.openerLeft();
        const char* uri = webkit_web_view_get_uri(view);
        runGuarded("page committed", [&] {
            webView->events_.pageArriving(uri != nullptr ? uri : "");
            webView->events_.pageCommitted(uri != nullptr ? uri : "");
        });
    }
    if (event == WEBKIT_LOAD_FINISHED && !std::exchange(webView->loadFailed_, false)) {
        // The view's title property can lag behind the load; the page's own title cannot.
        webkit_web_view_evaluate_javascript(view, "document.title", -1, nullptr, nullptr,
                                            webView->pending_.get(), &GtkWebView::titleRead, webView);
    }
}

void GtkWebView::titleRead(GObject* view, GAsyncResult* result, gpointer self) {
    const ScriptResult read = scriptResult(view, result);
    if (read.cancelled) {
        return;  // the view has gone
    }
    JSCValue* value = read.value.get();
    const GCharPtr title(value != nullptr && jsc_value_is_string(value) ? jsc_value_to_string(value)
                                                                        : nullptr);
    runGuarded("page finished",
               [&] { static_cast<GtkWebView*>(self)->events_.pageFinished(title ? title.get() : ""); });
}

gboolean GtkWebView::loadFailed(WebKitWebView*, WebKitLoadEvent event, gchar* uri, GError* error,
                                gpointer self) {
    auto* webView = static_cast<GtkWebView*>(self);
    webView->limitedLoadAnswered();
    webView->loadFailed_ = true;
    if (event != WEBKIT_LOAD_STARTED) {
        return FALSE;  // content had arrived: the page stays as far as it got
    }
    LoadFailure kind = classify(error, std::exchange(webView->stoppedByLimit_, false));
    // An address the main page was never to show (let through for frames) failed nothing the user sees.
    bool mayShow = true;
    runGuarded("failed address", [&] {
        mayShow = webView->events_.pageMayShow(
            {.url = uri != nullptr ? std::optional<std::string>(uri) : std::nullopt,
             .userAction = 0,
             .page = webView->page_});
    });
    if (!mayShow) {
        kind = LoadFailure::StoppedByPolicy;
    }
    runGuarded("provisional load failure", [&] { webView->events_.provisionalLoadFailed(kind); });
    return TRUE;  // the controller shows its own page, not WebKit's
}

void GtkWebView::processTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
    runGuarded("web process ended", [&] { static_cast<GtkWebView*>(self)->events_.contentProcessEnded(); });
}

void GtkWebView::limitedLoadAnswered() {
    // An answer or a failure ends the wait, but only once the limited load has started: what comes before
    // that belongs to the load it replaced.
    if (limitedLoadStarted_) {
        loadLimit_.remove();
    }
}

gboolean GtkWebView::loadTimedOut(gpointer self) {
    auto* webView = static_cast<GtkWebView*>(self);
    webView->loadLimit_.forget();
    webView->stoppedByLimit_ = true;
    webkit_web_view_stop_loading(webView->view_.get());
    return G_SOURCE_REMOVE;
}

}  // namespace halvik::platform
