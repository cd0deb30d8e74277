// LinkHover: which link the pointer is over in the web view, from WebKit's "mouse-target-changed", told
// once per change: the link's address as it came over it, none as it left it (for another element, or the
// view itself). Owned by GtkWebView, main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

class LinkHover {
  public:
    using Changed = std::function<void(const std::optional<std::string>& url)>;
    LinkHover(WebKitWebView* view, Changed changed);
    LinkHover(const LinkHover&) = delete;
    LinkHover& operator=(const LinkHover&) = delete;

  private:
    static void targetChanged(WebKitWebView*, WebKitHitTestResult* hit, guint modifiers, gpointer self);
    static gboolean pointerLeft(GtkWidget*, GdkEventCrossing*, gpointer self);
    void report(std::optional<std::string> url);

    Changed changed_;
    std::optional<std::string> shown_;
    std::vector<SignalConnection> connections_;
};

}  // namespace halvik::platform
