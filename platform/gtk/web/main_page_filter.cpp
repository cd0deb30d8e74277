#include "platform/gtk/web/main_page_filter.h"

#include <string_view>

#include "platform/content_rule_text.h"
#include "platform/files.h"
#include "platform/gtk/runtime/glib_handles.h"
#include "platform/loopback_neighbours.h"

namespace halvik::platform {

namespace {

constexpr const char* kIdentifier = "main-page";

// A boxed type with a reference count of its own, not a GObject.
struct FilterUnref {
    void operator()(WebKitUserContentFilter* filter) const { webkit_user_content_filter_unref(filter); }
};

std::string documentRule(const std::string& pattern, const char* action) {
    return std::string(R"({"trigger":{"url-filter":")") + pattern +
           R"(","resource-type":["document"],"load-context":["top-frame"]},"action":{"type":")" + action +
           R"("}})";
}

}  // namespace

std::string mainPageRules(const std::vector<std::string>& allowed) {
    // Later rules win: every web document of the main page is blocked, then the allowed ones let go.
    std::string rules = "[" + documentRule("^https?://", "block");
    for (const auto& prefix : allowed) {
        rules += "," + documentRule(prefixPattern(prefix), "ignore-previous-rules");
    }
    return rules + "," + loopbackCookieRules(allowed) + "]";
}

MainPageFilter::MainPageFilter(WebKitWebView* view, const std::vector<std::string>& allowed,
                               const std::filesystem::path& folder, NoticeSink& notices)
    : view_(view), folder_(folder), notices_(notices), pending_(g_cancellable_new()) {
    if (allowed.empty()) {
        return;
    }
    // Kept private like the rest of the web data; WebKit's own files in it are closed once written.
    (void)createPrivateFolders(folder_);
    const GObjectPtr<WebKitUserContentFilterStore> store(
        webkit_user_content_filter_store_new(folder.c_str()));
    const std::string rules = mainPageRules(allowed);
    const GBytesPtr source(g_bytes_new(rules.data(), rules.size()));
    webkit_user_content_filter_store_save(store.get(), kIdentifier, source.get(), pending_.get(),
                                          &MainPageFilter::compiled, this);
}

MainPageFilter::~MainPageFilter() {
    g_cancellable_cancel(pending_.get());
}

void MainPageFilter::compiled(GObject* store, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    const std::unique_ptr<WebKitUserContentFilter, FilterUnref> filter(
        webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result,
                                                     &error));
    const GErrorPtr failure(error);
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return;  // the view has gone
    }
    auto* own = static_cast<MainPageFilter*>(self);
    runGuarded("main page filter", [&] {
        if (!filter) {
            own->notices_.platformNotice(
                std::string("other sites' addresses the main page is sent to reach them before they are "
                            "stopped: the content rule could not be made: ") +
                (error != nullptr ? error->message : "no reason given"));
            return;
        }
        tightenBelow(own->folder_);
        webkit_user_content_manager_add_filter(webkit_web_view_get_user_content_manager(own->view_),
                                               filter.get());
    });
}

}  // namespace halvik::platform
