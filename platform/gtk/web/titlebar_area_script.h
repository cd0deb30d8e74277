// TitlebarAreaScript: tells the pages of the main web view where the free part of the window's top strip
// lies (titlebar_area.h), before their own scripts run and again whenever it changes. It keeps a user
// script, run at the start of every top-level document, with the band of the moment, and runs the same
// script once in the page shown when the band or the page zoom changes. The view's related pop-up views
// share its scripts; the script itself leaves their documents alone. While the strip stands solid above
// the page there is no band: the pages get no properties, as in a browser. Owned by CRMWindow, main thread
// only.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/desktop.h"
#include "platform/glib_ptr.h"
#include "platform/gtk/runtime/glib_handles.h"
#include "platform/gtk/web/user_script.h"

namespace halvik::platform {

class TitlebarAreaScript {
  public:
    // `view` must outlive this object.
    explicit TitlebarAreaScript(WebKitWebView* view);
    TitlebarAreaScript(const TitlebarAreaScript&) = delete;
    TitlebarAreaScript& operator=(const TitlebarAreaScript&) = delete;
    // Takes its script off the view's pages to come.
    ~TitlebarAreaScript();

    // The free band in the strip's pixels; nothing runs when it is what the pages already have.
    void setBand(const Rect& band);
    // Whether the strip lies over the page (the band is there) or stands above it (no band).
    void setOverlaid(bool overlaid);

  private:
    void apply();
    static void zoomChanged(GObject*, GParamSpec*, gpointer self);

    WebKitWebView* view_;
    GObjectPtr<WebKitUserContentManager> manager_;
    UserScriptPtr script_;  // in manager_ while held
    std::optional<Rect> band_;
    bool overlaid_ = true;
    std::string applied_;  // the text of script_
    SignalConnection zoom_;
};

}  // namespace halvik::platform
