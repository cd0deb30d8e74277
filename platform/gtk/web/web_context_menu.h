// WebContextMenu: applies the page's answers to WebKit's right-click menu as it opens. Each item on a
// link, an image, a video, an audio or a frame is asked about; one answered "leave out" goes, one
// answered "hand out" gives way to an item of the shell's own that reports its address when chosen.
// Separators left at an end or next to each other go too. A menu without spelling items gives the caret
// back the word selected for it (spelling_word.h). Owned by GtkWebView, main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/desktop.h"
#include "platform/glib_ptr.h"
#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

class WebContextMenu {
  public:
    using Decide = std::function<PageMenuAnswer(PageMenuAction, const std::optional<std::string>&)>;
    // Gets the address of a chosen hand-out item.
    using HandOut = std::function<void(const std::string&)>;

    WebContextMenu(WebKitWebView* view, Decide decide, HandOut handOut);
    WebContextMenu(const WebContextMenu&) = delete;
    WebContextMenu& operator=(const WebContextMenu&) = delete;

  private:
    static gboolean opening(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                            gpointer self);
    static void chosen(GSimpleAction*, GVariant* address, gpointer self);
    void apply(WebKitContextMenu* menu, WebKitHitTestResult* hit);

    Decide decide_;
    HandOut handOut_;
    GObjectPtr<GSimpleAction> handOutAction_;  // behind every hand-out item, with the address as its target
    std::optional<SignalConnection> activated_;
    std::optional<SignalConnection> opening_;
};

// What `action` does with the address under the pointer, and that address as `hit` gives it.
PageMenuAction pageMenuAction(WebKitContextMenuAction action);
std::optional<std::string> pageMenuAddress(WebKitContextMenuAction action, WebKitHitTestResult* hit);
// Whether `menu` offers to learn or ignore a misspelt word.
bool offersSpelling(WebKitContextMenu* menu);

}  // namespace halvik::platform
