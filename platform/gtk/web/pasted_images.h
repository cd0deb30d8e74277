// PastedImages: a page's paste handler gets the image the user pastes, as a browser gives it. WebKitGTK
// offers the page nothing for an image on the clipboard (no types, no items, no files) and inserts it
// itself under a blob: address of its own. A script in a world of the shell's, at the start of every
// document of the view and its pop-ups (they share its scripts), holds back each paste the user started
// that shows the page nothing, before any handler of the page's, and asks the shell; the shell reads the
// clipboard's image (clipboard_image.h) and the script dispatches the paste again at the same element
// with the image as an image/png file, and, unless the page cancels it, inserts it in an editable element.
// A paste with text or HTML on the clipboard shows the page its types and is left to WebKit. Only a paste
// WebKit itself reports (from a key, the menu's Paste or the page's right-click menu) can ask: a page's own
// scripts neither reach the shell's world nor make a paste WebKit reports. Owned by the main view's
// GtkWebView, main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/gtk/runtime/glib_handles.h"
#include "platform/gtk/web/user_script.h"

namespace halvik::platform {

class PastedImages {
  public:
    // `notice` gets a line for an image left out. `view` must outlive this object.
    PastedImages(WebKitWebView* view, std::function<void(const std::string&)> notice);
    PastedImages(const PastedImages&) = delete;
    PastedImages& operator=(const PastedImages&) = delete;
    // Takes the script off the pages to come; pastes already asked get no image.
    ~PastedImages();

    // The largest image a paste carries: the page gets it whole, as text, in one message.
    static constexpr std::size_t kLargestImage = std::size_t{64} << 20;

  private:
    static gboolean asked(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply* reply,
                          gpointer self);
    void readFor(WebKitScriptMessageReply* reply);

    WebKitWebView* view_;
    std::function<void(const std::string&)> notice_;
    UserScriptPtr script_;
    std::optional<SignalConnection> asked_;
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);  // for the notice of a late read
};

}  // namespace halvik::platform
