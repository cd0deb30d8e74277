// How this start draws its pages, and the check that what is on the screen is the page. startDrawing()
// runs once, before GTK and WebKit start, since the WebKit variables it may set are read once per
// process: it picks the way (drawing_way.h) from the user's WEBKIT_* variables, the render node, the
// remembered choice and the marker of a start that died in its graphics set-up, and leaves a marker of
// its own. DrawingCheck, the main view's, compares once per start, at idle priority after the first
// finished page (and after the first finished page of the CRM), what GTK draws of the view with WebKit's
// snapshot of the page: a blank screen over a painted page, or a web process that dies before the first
// painted page, turns compositing off for the running view (the one way WebKit takes at run time) and
// reloads, and the next start tries the way after the one that failed. What painted is remembered per
// GPU, driver and WebKit. Main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>

#include "platform/desktop.h"
#include "platform/drawing_way.h"
#include "platform/glib_ptr.h"
#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

// Where startDrawing looks: the remembered-choice folder, the render nodes, the GPU's description.
struct DrawingPlaces {
    std::filesystem::path memory;    // $XDG_CACHE_HOME/halvik-crm
    std::filesystem::path dri;       // /dev/dri
    std::filesystem::path drmClass;  // /sys/class/drm
    std::filesystem::path modules;   // /sys/module
    static DrawingPlaces system();
};

// WebKit's own variables for compositing or its renderer that the environment sets, as NAME=VALUE
// separated by spaces; empty when it sets none.
std::string drawingVariablesSet();
// Whether the environment sets one of them.
bool drawingChosenByEnvironment();

// Once per process, before the first web context; later calls change nothing.
void startDrawing(const DrawingPlaces& places = DrawingPlaces::system());

// The way this process draws with now and the line that says why (for the log and About).
DrawingChoice currentDrawing();
std::string currentDrawingLine();

class DrawingCheck {
  public:
    // `view` is the main view; `notices` gets the line of a change of way and must outlive the check.
    DrawingCheck(WebKitWebView* view, NoticeSink& notices);
    DrawingCheck(const DrawingCheck&) = delete;
    DrawingCheck& operator=(const DrawingCheck&) = delete;
    ~DrawingCheck();

  private:
    static void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void processTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
    static gboolean lookNow(gpointer self);
    static void snapshotTaken(GObject* view, GAsyncResult* result, gpointer self);

    void lookSoon();
    void looked(ScreenState screen);
    void painted();
    void fallBack(DrawingReason reason);

    WebKitWebView* view_;
    NoticeSink& notices_;
    GObjectPtr<GCancellable> pending_;  // the snapshot on its way, cancelled when the check goes
    std::vector<SignalConnection> connections_;
    SourceHandle look_;
    bool looking_ = false;     // a look is armed or its snapshot is on its way
    bool confirming_ = false;  // the last look saw a blank screen: one more before acting on it
    bool pageChecked_ = false;
    bool done_ = false;  // the CRM's first page was checked, or the way changed: nothing more to do
};

}  // namespace halvik::platform
