// MainPageFilter: a WebKit content rule on one view that blocks every http and https document of the
// main page not at one of the given address beginnings, before its request leaves. WebKit cannot say at
// a navigation decision whether a frame or the main page asks, so other sites' addresses are let
// through there for the frames; this rule keeps the main page's from reaching the other site at all.
// The rule is compiled once, in the background, into a folder of the web data, and applies from then
// on; until then (or if it cannot be made, which is one notice) the check of the main page's answer
// (PageEvents::pageMayShow) still keeps such a page off the view. The same rule sends loads to other
// servers on this computer without cookies (see loopback_neighbours.h). Owned by GtkWebView, main thread
// only.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/glib_ptr.h"

namespace halvik::platform {

// The rule list, as WebKit's content rule JSON, for `allowed` address beginnings (the backend's).
std::string mainPageRules(const std::vector<std::string>& allowed);

class MainPageFilter {
  public:
    // Nothing is blocked when `allowed` is empty. `notices` must outlive this object.
    MainPageFilter(WebKitWebView* view, const std::vector<std::string>& allowed,
                   const std::filesystem::path& folder, NoticeSink& notices);
    MainPageFilter(const MainPageFilter&) = delete;
    MainPageFilter& operator=(const MainPageFilter&) = delete;
    ~MainPageFilter();

  private:
    static void compiled(GObject* store, GAsyncResult* result, gpointer self);

    WebKitWebView* view_;  // owned by GtkWebView, which owns this object
    const std::filesystem::path folder_;
    NoticeSink& notices_;
    GObjectPtr<GCancellable> pending_;
};

}  // namespace halvik::platform
