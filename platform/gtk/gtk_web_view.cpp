#include "platform/gtk/gtk_web_view.h"

#include "platform/gtk/editing.h"

namespace halvik::platform {

GtkWebView::GtkWebView(const WebViewSettings& settings, unsigned loadLimitSeconds)
    : loadLimitSeconds_(loadLimitSeconds), view_(WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new()))) {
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
    loadChangedConnection_.emplace(view_.get(), "load-changed", G_CALLBACK(&GtkWebView::loadChanged), this);
    loadFailedConnection_.emplace(view_.get(), "load-failed", G_CALLBACK(&GtkWebView::loadFailed), this);
}

GtkWebView::~GtkWebView() {
    loadChangedConnection_.reset();
    loadFailedConnection_.reset();
    loadLimit_.remove();
}

void GtkWebView::loadHtml(const std::string& html) {
    loadLimit_.remove();
    webkit_web_view_load_html(view_.get(), html.c_str(), nullptr);
}

void GtkWebView::loadUri(const std::string& uri) {
    // Armed first: the load this one replaces reports its end (cancelled, then finished) only afterwards.
    loadLimit_.reset(g_timeout_add_seconds(loadLimitSeconds_, &GtkWebView::loadTimedOut, this));
    limitedLoadStarted_ = false;
    webkit_web_view_load_uri(view_.get(), uri.c_str());
}

void GtkWebView::edit(EditCommand command) {
    executeEditing(view_.get(), command);
}

void GtkWebView::loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* webView = static_cast<GtkWebView*>(self);
    if (event == WEBKIT_LOAD_STARTED) {
        webView->limitedLoadStarted_ = true;
    } else if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) {
        webView->limitedLoadAnswered();
    }
}

gboolean GtkWebView::loadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self) {
    static_cast<GtkWebView*>(self)->limitedLoadAnswered();
    return FALSE;  // not handled here: the window's own handler and WebKit's error page still apply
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
    webkit_web_view_stop_loading(webView->view_.get());
    return G_SOURCE_REMOVE;
}

}  // namespace halvik::platform
