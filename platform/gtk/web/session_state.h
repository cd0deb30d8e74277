// The web view's session state (WebKit's back/forward list, with each page's scroll position) as bytes,
// and its restoration into a view, also one whose web process has ended: what lets a page come back where
// the user was, in a new web process or at the next start. Used by GtkWebView; main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace halvik::platform {

// WebKit's serialised session state of `view`; empty when the view has no history yet.
std::string savedSessionState(WebKitWebView* view);

// Replaces the history of `view` with `state` and goes to its current item, which loads it (in a new web
// process when the view's has ended). False, with nothing changed, when `state` is not one WebKit can read
// or has no current item.
bool restoreSessionState(WebKitWebView* view, const std::string& state);

}  // namespace halvik::platform
