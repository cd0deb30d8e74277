// BandWatch: finds out, for the main view's pages, whether the page has controls where the window's top
// strip lies (strip_mode.h), without the page's help and beyond its reach: a script of the shell's own
// script world samples points of the strip's area with elementFromPoint and looks, at the element hit and
// its ancestors, for what takes a click (links, buttons, fields, labels, summaries, editable text, frames,
// ARIA roles of controls, an onclick attribute, a tabindex of 0 or more, a pointer cursor). It looks again
// a quarter of a second after the document, its size or its zoom change (one timer, set by a change, never
// repeating; nothing runs while the page is still), only while the page is scrolled to its start (content
// scrolled under the strip is the page's own choice), and reports a verdict only when it differs from the
// last. The page's own scripts see none of it: another world has its own globals and prototypes, and its
// message handler exists only there. Documents with an opener (pop-ups, which share the view's scripts)
// are left alone. Owned by CRMWindow, main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/desktop.h"
#include "platform/glib_ptr.h"
#include "platform/gtk/runtime/glib_handles.h"
#include "platform/gtk/web/user_script.h"
#include "platform/strip_mode.h"

namespace halvik::platform {

class BandWatch {
  public:
    // `view` must outlive this object. `verdict` gets each new verdict on the current document,
    // `newDocument` each document the view commits.
    BandWatch(WebKitWebView* view, std::function<void(BandVerdict)> verdict,
              std::function<void()> newDocument);
    BandWatch(const BandWatch&) = delete;
    BandWatch& operator=(const BandWatch&) = delete;
    // Takes its script and handler off the view's pages.
    ~BandWatch();

    // The strip's area over the view, in the strip's pixels: watched from now on, and looked at
    // at once in the page shown.
    void watch(const Rect& strip);

  private:
    void apply();
    void report(JSCValue* value);
    static void messageReceived(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self);
    static void answered(GObject* view, GAsyncResult* result, gpointer self);
    static void zoomChanged(GObject*, GParamSpec*, gpointer self);
    static void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);

    WebKitWebView* view_;
    std::function<void(BandVerdict)> verdict_;
    std::function<void()> newDocument_;
    GObjectPtr<WebKitUserContentManager> manager_;
    GObjectPtr<GCancellable> pending_;  // answers still on their way when this goes
    UserScriptPtr script_;              // in manager_ while held
    std::optional<Rect> strip_;
    std::string applied_;  // the call in script_
    std::optional<SignalConnection> messages_;
    SignalConnection zoom_;
    SignalConnection loads_;
};

}  // namespace halvik::platform
