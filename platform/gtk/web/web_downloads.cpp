#include "platform/gtk/web/web_downloads.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/glib_ptr.h"

namespace halvik::platform {

struct WebDownloads::ActiveDownload : Sweepable {
    GObjectPtr<WebKitDownload> download;
    std::vector<SignalConnection> connections;
    bool failed = false;  // WebKit reports "finished" after "failed" too
};

namespace {

// The last part of the address's path, or "download" where it has none.
std::string nameFromUri(const char* uri) {
    std::string name;
    if (const GUriPtr parsed(uri != nullptr ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr);
        parsed) {
        const GCharPtr base(g_path_get_basename(g_uri_get_path(parsed.get())));
        const GCharPtr unescaped(g_uri_unescape_string(base.get(), nullptr));
        const char* chosen = unescaped ? unescaped.get() : base.get();
        if (std::string_view(chosen) != "/" && std::string_view(chosen) != ".") {
            name = chosen;
        }
    }
    return name.empty() ? "download" : name;
}

// A data: address has no name of its own: WebKit offers the text after its last "/" (the media type's
// end and the data itself). "download", with the media type's short subtype as its extension.
std::string nameForData(std::string_view uri) {
    const std::size_t slash = uri.find('/');
    const std::size_t end = uri.find_first_of(";,", slash);
    std::string subtype(slash == std::string_view::npos || end == std::string_view::npos
                            ? std::string_view()
                            : uri.substr(slash + 1, end - slash - 1));
    subtype = subtype == "plain" ? "txt" : subtype;
    constexpr std::size_t kLongestExtension = 5;
    const bool plain = !subtype.empty() && subtype.size() <= kLongestExtension &&
                       std::all_of(subtype.begin(), subtype.end(), [](char c) { return g_ascii_isalnum(c); });
    if (!plain) {
        return "download";
    }
    const GCharPtr lower(g_ascii_strdown(subtype.c_str(), -1));
    return std::string("download.") + lower.get();
}

// Whether WebKit made `suggested` from the data: address `uri` rather than from the page's own name
// for it (<a download="...">).
bool madeFromData(std::string_view uri, const std::string& suggested) {
    const std::string address(uri);
    if (g_ascii_strncasecmp(address.c_str(), "data:", 5) != 0) {
        return false;
    }
    const GCharPtr unescaped(g_uri_unescape_string(address.c_str(), nullptr));
    const std::string_view text = unescaped ? std::string_view(unescaped.get()) : uri;
    return suggested.empty() || text.find(suggested) != std::string_view::npos;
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
    active->connections.emplace_back(download, "failed", G_CALLBACK(&WebDownloads::failed), self);
    active->connections.emplace_back(download, "finished", G_CALLBACK(&WebDownloads::finished), self);
    downloads->downloads_.add(std::move(active));
}

gboolean WebDownloads::destination(WebKitDownload* download, gchar* suggested, gpointer self) {
    runGuarded("download destination", [&] {
        std::string name = suggested != nullptr ? suggested : "";
        const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
        if (uri != nullptr && madeFromData(uri, name)) {
            name = nameForData(uri);
        } else if (name.empty()) {
            name = nameFromUri(uri);
        }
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
    if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
        return;  // the user's or the controller's own choice
    }
    const char* destination = webkit_download_get_destination(download);
    runGuarded("download failed", [&] {
        downloads->events_.downloadFailed(destination != nullptr ? destination : "", error->message);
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
    const char* destination = webkit_download_get_destination(download);
    runGuarded("download finished",
               [&] { downloads->events_.downloadFinished(destination != nullptr ? destination : ""); });
}

}  // namespace halvik::platform
