// LateSpelling: turns spell checking on when it is first wanted, not while the window is built. WebKit
// loads the dictionaries with enchant on the main thread as the languages are set (a tenth of a second
// and some 8 MB a language), which held back the first page. Spelling comes on the first time an
// editable field takes the focus in any page of the view (its pop-ups' included), or at the latest once a
// web page has loaded and the main loop has nothing else to do, whichever comes first. Owned by the main
// view's GtkWebView; main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gtk/runtime/glib_handles.h"
#include "platform/gtk/web/user_script.h"

namespace halvik::platform {

class LateSpelling {
  public:
    // `notice` gets a line for each language with no dictionary, once spelling comes on. `view` must
    // outlive this object.
    LateSpelling(WebKitWebView* view, std::vector<std::string> languages,
                 std::function<void(const std::string&)> notice);
    LateSpelling(const LateSpelling&) = delete;
    LateSpelling& operator=(const LateSpelling&) = delete;
    ~LateSpelling();

    // A web page (not a status page) has finished loading: spelling comes on when the loop is idle.
    void pageLoaded();

  private:
    void turnOn();
    void dropFocusScript();
    static void focusReported(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
    static gboolean settled(gpointer self);

    WebKitWebView* view_;
    std::vector<std::string> languages_;
    std::function<void(const std::string&)> notice_;
    bool on_ = false;
    std::optional<SignalConnection> focus_;
    UserScriptPtr focusScript_;  // in the view's pages until spelling is on
    SourceHandle idle_;
};

}  // namespace halvik::platform
