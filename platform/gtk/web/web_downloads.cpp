#include "platform/gtk/web/web_downloads.h"

#include <memory>
#include <string>
#include <utility>

#include "platform/glib_ptr.h"
#include "platform/gtk/web/download_names.h"
#include "platform/gtk/web/replacing_save.h"

namespace halvik::platform {

struct WebDownloads::ActiveDownload : Sweepable {
    GObjectPtr<WebKitDownload> download;
    std::vector<SignalConnection> connections;
    bool failed = false;  // WebKit reports "finished" after "failed" too
};

namespace {

// The path the user chose for `download`: WebKit's destination is the temporary file beside it.
std::string chosenPath(WebKitDownload* download) {
    if (const ReplacingSave* save = ReplacingSave::of(download); save != nullptr) {
        return save->chosen();
    }
    const char* destination = webkit_download_get_destination(download);
    return destination != nullptr ? destination : "";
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
            ReplacingSave::start(download_.get(), path);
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

}  // namespace

WebDownloads::WebDownloads(WebKitWebView* view, PageRequests& events)
    : view_(view), events_(events), downloads_("download clean-up") {
    // The context may be shared with other views: started() keeps only this view's downloads.
    connections_.emplace_back(webkit_web_view_get_context(view), "download-started",
                              G_CALLBACK(&WebDownloads::started), this);
}

WebDownloads::~WebDownloads() {
    connections_.clear();
    downloads_.clear();
}

void WebDownloads::started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    auto* downloads = static_cast<WebDownloads*>(self);
    if (webkit_download_get_web_view(download) != downloads->view_) {
        return;
    }
    // Held until it ends, whatever the controller does with its handle.
    auto active = std::make_unique<ActiveDownload>();
    active->download.reset(WEBKIT_DOWNLOAD(g_object_ref(download)));
    active->connections.emplace_back(download, "decide-destination", G_CALLBACK(&WebDownloads::destination),
                                     self);
    // After the save's own handlers: a download is reported once its file is in place, or gone.
    active->connections.emplace_back(download, "failed", G_CALLBACK(&WebDownloads::failed), self,
                                     G_CONNECT_AFTER);
    active->connections.emplace_back(download, "finished", G_CALLBACK(&WebDownloads::finished), self,
                                     G_CONNECT_AFTER);
    downloads->downloads_.add(std::move(active));
}

gboolean WebDownloads::destination(WebKitDownload* download, gchar* suggested, gpointer self) {
    runGuarded("download destination", [&] {
        const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
        std::string name =
            offeredDownloadName(uri != nullptr ? uri : "", suggested != nullptr ? suggested : "");
        // Answered later: the download waits until saveTo() or cancel().
        static_cast<WebDownloads*>(self)->events_.downloadStarted(
            std::make_shared<GtkDownload>(download, std::move(name)));
    });
    return TRUE;
}

WebDownloads::ActiveDownload* WebDownloads::find(WebKitDownload* download) {
    return downloads_.find(
        [download](const ActiveDownload& active) { return active.download.get() == download; });
}

void WebDownloads::failed(WebKitDownload* download, GError* error, gpointer self) {
    auto* downloads = static_cast<WebDownloads*>(self);
    ActiveDownload* active = downloads->find(download);
    if (active == nullptr) {
        return;
    }
    active->failed = true;
    const ReplacingSave* save = ReplacingSave::of(download);
    const bool oursFailed = save != nullptr && !save->error().empty();
    if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER) &&
        !oursFailed) {
        return;  // the user's or the controller's own choice
    }
    runGuarded("download failed", [&] {
        downloads->events_.downloadFailed(chosenPath(download), oursFailed ? save->error() : error->message);
    });
}

void WebDownloads::finished(WebKitDownload* download, gpointer self) {
    auto* downloads = static_cast<WebDownloads*>(self);
    ActiveDownload* active = downloads->find(download);
    if (active == nullptr) {
        return;
    }
    downloads->downloads_.end(*active);
    if (active->failed) {
        return;
    }
    const ReplacingSave* save = ReplacingSave::of(download);
    runGuarded("download finished", [&] {
        if (save != nullptr && !save->error().empty()) {
            downloads->events_.downloadFailed(save->chosen(), save->error());  // not renamed into place
        } else {
            downloads->events_.downloadFinished(chosenPath(download));
        }
    });
}

}  // namespace halvik::platform
