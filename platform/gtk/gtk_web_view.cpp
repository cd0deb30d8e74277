#include "platform/gtk/gtk_web_view.h"

#include <algorithm>
#include <utility>
#include "platform/gtk/editing.h"
#include "platform/gtk/web_context.h"

namespace halvik::platform {

struct GtkWebView::Popup {
    GObjectPtr<WebKitWebView> view;
    std::vector<SignalConnection> connections;
    bool ended = false;
    ~Popup() {
        connections.clear();
        gtk_widget_destroy(GTK_WIDGET(view.get()));
    }
};

struct GtkWebView::ActiveDownload {
    GObjectPtr<WebKitDownload> download;
    std::vector<SignalConnection> connections;
    bool failed = false;  // WebKit reports "finished" after "failed" too
    bool ended = false;
};

namespace {

std::optional<std::string> requestUri(WebKitNavigationAction* action) {
    WebKitURIRequest* request = action != nullptr ? webkit_navigation_action_get_request(action) : nullptr;
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    if (uri == nullptr || *uri == '\0') {
        return std::nullopt;
    }
    return std::string(uri);
}

bool isNavigation(WebKitPolicyDecisionType type) {
    return type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION ||
           type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
}

std::optional<std::string> decisionUri(WebKitPolicyDecision* decision) {
    return requestUri(
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
}

// An address a script gives an empty pop-up later is not one yet.
bool isRealAddress(const std::optional<std::string>& uri) {
    return uri && *uri != "about:blank";
}

LoadFailure classify(const GError* error, bool stoppedByLimit) {
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
        return stoppedByLimit ? LoadFailure::Network : LoadFailure::Replaced;
    }
    if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR) {
        return LoadFailure::StoppedByPolicy;
    }
    return LoadFailure::Network;
}

// The last part of the address's path, or "download" where it has none.
std::string nameFromUri(const char* uri) {
    std::string name;
    if (GUri* parsed = uri != nullptr ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr) {
        const GCharPtr base(g_path_get_basename(g_uri_get_path(parsed)));
        const GCharPtr unescaped(g_uri_unescape_string(base.get(), nullptr));
        const char* chosen = unescaped ? unescaped.get() : base.get();
        if (std::string_view(chosen) != "/" && std::string_view(chosen) != ".") {
            name = chosen;
        }
        g_uri_unref(parsed);
    }
    return name.empty() ? "download" : name;
}

// The controller's handle on a download that waits for its destination. Undecided when dropped, it is
// cancelled, so that WebKit does not wait for it forever.
class GtkDownload final : public Download {
  public:
    GtkDownload(WebKitDownload* download, std::string suggestedName)
        : download_(WEBKIT_DOWNLOAD(g_object_ref(download))), suggestedName_(std::move(suggestedName)) {}
    ~GtkDownload() override {
        if (!decided_) {
            webkit_download_cancel(download_.get());
        }
    }
    std::string suggestedFileName() override { return suggestedName_; }
    void saveTo(const std::string& path) override {
        if (!std::exchange(decided_, true)) {
            webkit_download_set_destination(download_.get(), path.c_str());
        }
    }
    void cancel() override {
        if (!std::exchange(decided_, true)) {
            webkit_download_cancel(download_.get());
        }
    }

  private:
    GObjectPtr<WebKitDownload> download_;
    std::string suggestedName_;
    bool decided_ = false;
};

// A file chooser request answered at most once; one never answered is cancelled when the last copy of the
// answer goes.
class FileAnswer {
  public:
    explicit FileAnswer(WebKitFileChooserRequest* request)
        : request_(WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(request))) {}
    FileAnswer(const FileAnswer&) = delete;
    FileAnswer& operator=(const FileAnswer&) = delete;
    ~FileAnswer() {
        if (!answered_) {
            webkit_file_chooser_request_cancel(request_.get());
        }
    }
    void answer(const ChosenFiles& files) {
        if (std::exchange(answered_, true)) {
            return;
        }
        if (!files) {
            webkit_file_chooser_request_cancel(request_.get());
            return;
        }
        std::vector<const gchar*> paths;
        for (const auto& path : *files) {
            paths.push_back(path.c_str());
        }
        paths.push_back(nullptr);
        webkit_file_chooser_request_select_files(request_.get(), paths.data());
    }

  private:
    GObjectPtr<WebKitFileChooserRequest> request_;
    bool answered_ = false;
};

}  // namespace

GtkWebView::GtkWebView(const WebViewSettings& settings, WindowEvents& events, unsigned loadLimitSeconds)
    : loadLimitSeconds_(loadLimitSeconds),
      events_(events),
      view_(WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new_with_context(shellWebContext(events))))),
      pending_(g_cancellable_new()) {
    WebKitSettings* web = webkit_web_view_get_settings(view_.get());
    if (!settings.applicationName.empty()) {
        webkit_settings_set_user_agent_with_application_details(web, settings.applicationName.c_str(),
                                                                nullptr);
    }
    webkit_settings_set_enable_back_forward_navigation_gestures(web, settings.backForwardGestures);
    if (!settings.drawsBackground) {
        const GdkRGBA clear{1.0, 1.0, 1.0, 0.0};
        webkit_web_view_set_background_color(view_.get(), &clear);
    }
    WebKitWebView* view = view_.get();
    connections_.emplace_back(view, "decide-policy", G_CALLBACK(&GtkWebView::decidePolicy), this);
    connections_.emplace_back(view, "create", G_CALLBACK(&GtkWebView::createRequested), this);
    connections_.emplace_back(view, "load-changed", G_CALLBACK(&GtkWebView::loadChanged), this);
    connections_.emplace_back(view, "load-failed", G_CALLBACK(&GtkWebView::loadFailed), this);
    connections_.emplace_back(view, "web-process-terminated", G_CALLBACK(&GtkWebView::processTerminated),
                              this);
    connections_.emplace_back(view, "run-file-chooser", G_CALLBACK(&GtkWebView::fileChooserRequested), this);
    // The context may be shared with other views: downloadStarted keeps only this view's downloads.
    connections_.emplace_back(webkit_web_view_get_context(view), "download-started",
                              G_CALLBACK(&GtkWebView::downloadStarted), this);
}

GtkWebView::~GtkWebView() {
    g_cancellable_cancel(pending_.get());
    connections_.clear();
    sweep_.remove();
    loadLimit_.remove();
    popups_.clear();
    downloads_.clear();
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

gboolean GtkWebView::decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer self) {
    if (!isNavigation(type)) {
        return FALSE;  // responses: WebKit shows what it can and downloads the rest
    }
    bool allow = false;  // what a failed decision amounts to: nothing loads
    runGuarded("navigation decision", [&] {
        allow = static_cast<GtkWebView*>(self)->events_.decideNavigation(decisionUri(decision));
    });
    if (allow) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

GtkWidget* GtkWebView::createRequested(WebKitWebView* view, WebKitNavigationAction* action, gpointer self) {
    GtkWidget* created = nullptr;
    runGuarded("pop-up request", [&] { created = static_cast<GtkWebView*>(self)->popupFor(view, action); });
    return created;
}

GtkWidget* GtkWebView::popupFor(WebKitWebView* requester, WebKitNavigationAction* action) {
    if (const auto uri = requestUri(action); isRealAddress(uri)) {
        events_.popupRequested(*uri);
        return nullptr;
    }
    // The script holds the new window and may give it an address later: a view that is never shown
    // stands in for it until then.
    auto popup = std::make_unique<Popup>();
    popup->view.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new_with_related_view(requester))));
    WebKitWebView* view = popup->view.get();
    popup->connections.emplace_back(view, "decide-policy", G_CALLBACK(&GtkWebView::popupDecidePolicy), this);
    popup->connections.emplace_back(view, "create", G_CALLBACK(&GtkWebView::createRequested), this);
    popup->connections.emplace_back(view, "close", G_CALLBACK(&GtkWebView::popupClosed), this);
    popups_.push_back(std::move(popup));
    return GTK_WIDGET(view);
}

gboolean GtkWebView::popupDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer self) {
    if (!isNavigation(type)) {
        return FALSE;
    }
    const auto uri = decisionUri(decision);
    if (!isRealAddress(uri)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    webkit_policy_decision_ignore(decision);
    runGuarded("pop-up address", [&] {
        auto* webView = static_cast<GtkWebView*>(self);
        webView->releasePopup(view);
        webView->events_.popupRequested(*uri);
    });
    return TRUE;
}

void GtkWebView::popupClosed(WebKitWebView* view, gpointer self) {
    runGuarded("pop-up closed", [&] { static_cast<GtkWebView*>(self)->releasePopup(view); });
}

void GtkWebView::releasePopup(WebKitWebView* view) {
    for (auto& popup : popups_) {
        if (popup->view.get() == view) {
            popup->ended = true;
        }
    }
    sweepSoon();
}

void GtkWebView::sweepSoon() {
    if (!sweep_.active()) {
        sweep_.reset(g_idle_add(&GtkWebView::sweep, this));
    }
}

gboolean GtkWebView::sweep(gpointer self) {
    auto* webView = static_cast<GtkWebView*>(self);
    webView->sweep_.forget();
    runGuarded("pop-up and download clean-up", [&] {
        // Moved out first: destroying a view may run signals that touch the lists.
        std::vector<std::unique_ptr<Popup>> endedPopups;
        std::vector<std::unique_ptr<ActiveDownload>> endedDownloads;
        auto moveEnded = [](auto& from, auto& to) {
            const auto split = std::stable_partition(from.begin(), from.end(),
                                                     [](const auto& item) { return !item->ended; });
            std::move(split, from.end(), std::back_inserter(to));
            from.erase(split, from.end());
        };
        moveEnded(webView->popups_, endedPopups);
        moveEnded(webView->downloads_, endedDownloads);
    });
    return G_SOURCE_REMOVE;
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
    if (event == WEBKIT_LOAD_FINISHED && !std::exchange(webView->loadFailed_, false)) {
        // The view's title property can lag behind the load; the page's own title cannot.
        webkit_web_view_evaluate_javascript(view, "document.title", -1, nullptr, nullptr,
                                            webView->pending_.get(), &GtkWebView::titleRead, webView);
    }
}

void GtkWebView::titleRead(GObject* view, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    const GObjectPtr<JSCValue> value(
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error));
    const GErrorPtr failure(error);
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return;  // the view has gone
    }
    const GCharPtr title(value && jsc_value_is_string(value.get()) ? jsc_value_to_string(value.get())
                                                                   : nullptr);
    runGuarded("page finished",
               [&] { static_cast<GtkWebView*>(self)->events_.pageFinished(title ? title.get() : ""); });
}

gboolean GtkWebView::loadFailed(WebKitWebView*, WebKitLoadEvent event, gchar*, GError* error, gpointer self) {
    auto* webView = static_cast<GtkWebView*>(self);
    webView->limitedLoadAnswered();
    webView->loadFailed_ = true;
    if (event != WEBKIT_LOAD_STARTED) {
        return FALSE;  // content had arrived: the page stays as far as it got
    }
    const LoadFailure kind = classify(error, std::exchange(webView->stoppedByLimit_, false));
    runGuarded("provisional load failure", [&] { webView->events_.provisionalLoadFailed(kind); });
    return TRUE;  // the controller shows its own page, not WebKit's
}

void GtkWebView::processTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
    runGuarded("web process ended", [&] { static_cast<GtkWebView*>(self)->events_.contentProcessEnded(); });
}

gboolean GtkWebView::fileChooserRequested(WebKitWebView*, WebKitFileChooserRequest* request, gpointer self) {
    runGuarded("file chooser request", [&] {
        auto answer = std::make_shared<FileAnswer>(request);
        static_cast<GtkWebView*>(self)->events_.fileChooserRequested(
            webkit_file_chooser_request_get_select_multiple(request),
            [answer](ChosenFiles files) { answer->answer(files); });
    });
    return TRUE;
}

void GtkWebView::downloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    auto* webView = static_cast<GtkWebView*>(self);
    if (webkit_download_get_web_view(download) != webView->view_.get()) {
        return;
    }
    // Held until it ends, whatever the controller does with its handle.
    auto active = std::make_unique<ActiveDownload>();
    active->download.reset(WEBKIT_DOWNLOAD(g_object_ref(download)));
    active->connections.emplace_back(download, "decide-destination",
                                     G_CALLBACK(&GtkWebView::downloadDestination), self);
    active->connections.emplace_back(download, "failed", G_CALLBACK(&GtkWebView::downloadFailed), self);
    active->connections.emplace_back(download, "finished", G_CALLBACK(&GtkWebView::downloadFinished), self);
    webView->downloads_.push_back(std::move(active));
}

gboolean GtkWebView::downloadDestination(WebKitDownload* download, gchar* suggested, gpointer self) {
    runGuarded("download destination", [&] {
        std::string name = suggested != nullptr ? suggested : "";
        if (name.empty()) {
            name = nameFromUri(webkit_uri_request_get_uri(webkit_download_get_request(download)));
        }
        // Answered later: the download waits until saveTo() or cancel().
        static_cast<GtkWebView*>(self)->events_.downloadStarted(
            std::make_shared<GtkDownload>(download, std::move(name)));
    });
    return TRUE;
}

GtkWebView::ActiveDownload* GtkWebView::findDownload(WebKitDownload* download) {
    for (auto& active : downloads_) {
        if (active->download.get() == download) {
            return active.get();
        }
    }
    return nullptr;
}

void GtkWebView::downloadFailed(WebKitDownload* download, GError* error, gpointer self) {
    auto* webView = static_cast<GtkWebView*>(self);
    ActiveDownload* active = webView->findDownload(download);
    if (active == nullptr) {
        return;
    }
    active->failed = true;
    if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
        return;  // the user's or the controller's own choice
    }
    const char* destination = webkit_download_get_destination(download);
    runGuarded("download failed", [&] {
        webView->events_.downloadFailed(destination != nullptr ? destination : "", error->message);
    });
}

void GtkWebView::downloadFinished(WebKitDownload* download, gpointer self) {
    auto* webView = static_cast<GtkWebView*>(self);
    ActiveDownload* active = webView->findDownload(download);
    if (active == nullptr) {
        return;
    }
    active->ended = true;
    webView->sweepSoon();
    if (active->failed) {
        return;
    }
    const char* destination = webkit_download_get_destination(download);
    runGuarded("download finished",
               [&] { webView->events_.downloadFinished(destination != nullptr ? destination : ""); });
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
