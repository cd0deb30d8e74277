// PageClosing: a page's say in being left or closed. WebKit asks before a page with unsaved edits is left
// (its beforeunload handler, on a navigation, a reload or webkit_web_view_try_close); that question goes
// to PageEvents::leaveAsked, to be asked in the shell's own dialog and language. askToClose() runs the
// page's handler as closing a browser tab does and reports whether the page agreed. Owned by GtkWebView,
// main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/desktop.h"
#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

class PageClosing {
  public:
    // How long a page may take to answer a close before the shell goes on without it (a page busy in a
    // script, a web process that hangs); a question on the screen waits for the user instead.
    static constexpr unsigned kAnswerSeconds = 5;

    // `view` and the listeners must outlive this object.
    PageClosing(WebKitWebView* view, PageEvents& events, NoticeSink& notices);
    PageClosing(const PageClosing&) = delete;
    PageClosing& operator=(const PageClosing&) = delete;
    ~PageClosing();

    // See WebView::askToClose. A second ask while one is open replaces its answer: the first is told false.
    void askToClose(std::function<void(bool agreed)> answer);

  private:
    struct Asking;

    static gboolean scriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
    static void closed(WebKitWebView*, gpointer self);
    static gboolean unanswered(gpointer self);
    void leaveQuestion(WebKitScriptDialog* dialog);
    void settle(bool agreed);
    void waitForAnswer();

    WebKitWebView* view_;
    PageEvents& events_;
    NoticeSink& notices_;
    // The open ask, shared with the question's answer, which may come after this object is gone.
    std::shared_ptr<Asking> asking_;
    SourceHandle bound_;
    std::vector<SignalConnection> connections_;
};

}  // namespace halvik::platform
