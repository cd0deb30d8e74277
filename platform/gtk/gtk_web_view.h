// GtkWebView: the web view on WebKitGTK 4.1. It owns one WebKitWebView widget, which CRMWindow places
// under its drag strip. Created by GtkDesktop; used by the controller through WebView, main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <vector>

#include "platform/desktop.h"
#include "platform/glib_ptr.h"
#include "platform/gtk/glib_handles.h"

namespace halvik::platform {

class GtkWebView final : public WebView {
  public:
    // `loadLimitSeconds`: how long loadUri waits for an answer before it stops the load.
    explicit GtkWebView(const WebViewSettings& settings, unsigned loadLimitSeconds = 60);
    GtkWebView(const GtkWebView&) = delete;
    GtkWebView& operator=(const GtkWebView&) = delete;
    ~GtkWebView() override;

    void loadHtml(const std::string& html) override;
    void loadUri(const std::string& uri) override;
    void edit(EditCommand command) override;

    WebKitWebView* view() const { return view_.get(); }
    GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }

  private:
    static void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean loadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error,
                               gpointer self);
    static gboolean loadTimedOut(gpointer self);
    void limitedLoadAnswered();

    const unsigned loadLimitSeconds_;
    GObjectPtr<WebKitWebView> view_;
    std::optional<SignalConnection> loadChangedConnection_;
    std::optional<SignalConnection> loadFailedConnection_;
    SourceHandle loadLimit_;           // stops a load that has had no answer within its time limit
    bool limitedLoadStarted_ = false;  // the load loadLimit_ watches has reported WEBKIT_LOAD_STARTED
};

}  // namespace halvik::platform
