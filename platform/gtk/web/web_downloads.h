// WebDownloads: the downloads of one web view. WebKit announces them on the web context, which other
// views may share; only this view's are kept, each until it ends. Each one's destination is asked of
// PageRequests::downloadStarted through a Download handle, answered later (saveTo, written through a
// ReplacingSave, or cancel); how it ends is reported to PageRequests too, under the path the user chose,
// except a cancellation, which is the user's or the page's own choice. Owned by GtkWebView, main thread
// only.
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <vector>

#include "platform/desktop.h"
#include "platform/gtk/runtime/glib_handles.h"
#include "platform/gtk/runtime/idle_swept_list.h"

namespace halvik::platform {

class WebDownloads {
  public:
    // `events` must outlive this object.
    WebDownloads(WebKitWebView* view, PageRequests& events);
    WebDownloads(const WebDownloads&) = delete;
    WebDownloads& operator=(const WebDownloads&) = delete;
    ~WebDownloads();

    // Downloads started that have not ended yet.
    std::size_t active() const { return downloads_.size(); }

  private:
    struct ActiveDownload;

    static void started(WebKitWebContext*, WebKitDownload* download, gpointer self);
    static gboolean destination(WebKitDownload* download, gchar* suggested, gpointer self);
    static void failed(WebKitDownload* download, GError* error, gpointer self);
    static void finished(WebKitDownload* download, gpointer self);
    ActiveDownload* find(WebKitDownload* download);

    WebKitWebView* view_;  // owned by GtkWebView, which owns this object
    PageRequests& events_;
    std::vector<SignalConnection> connections_;
    IdleSweptList<ActiveDownload> downloads_;
};

}  // namespace halvik::platform
