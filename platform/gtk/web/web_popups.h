// WebPopups: the answer to a page's request for a new window ("create"). A link or form with a new-window
// target is reported at once and gets no view. A script's window.open gets a hidden related view that
// stands in for the window the script holds: an empty one until the script gives it an address, one
// with an address until WebKit asks to load it. Then, with the window's features known, the page is asked
// where it goes (PageEvents::placePopup): in place (reported as a pop-up address, the stand-in dropped),
// nowhere (dropped), or a window of its own (popup_window.h), which the stand-in's view becomes. An empty
// stand-in the script writes a document into (a print preview: it gets a title, asks to print, or has
// content once its blank page has loaded) is asked about as written. Stand-ins still waiting go when the
// page that opened them gives way to another. A page that keeps asking gets a few stand-ins and then null,
// and the log one line for each time they ran out. Owned by GtkWebView, main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/desktop.h"
#include "platform/glib_ptr.h"
#include "platform/gtk/runtime/idle_swept_list.h"

namespace halvik::platform {

class GtkPopupWindow;

// What pop-up windows need of the main window they belong to.
struct PopupHost {
    GtkWindow* parent = nullptr;  // transient for it, centred on it, its menus' keys used
    std::function<bool(const GdkEventKey&)> reserved;  // whether a key press chooses a reserved item
    WebViewSettings content;                           // what the main view was made with
};

class WebPopups {
  public:
    // `report` gets each pop-up's navigation action with a real address that is to load in place, inside
    // the signal that brought it; it must not destroy this object. `place` asks where a script's pop-up
    // goes (see PageEvents::placePopup).
    using Report = std::function<void(WebKitNavigationAction* action)>;
    struct Opening {
        bool addressAtOpen = false;
        bool written = false;
    };
    using Place = std::function<PopupPlacement(WebKitNavigationAction* action, Opening opening,
                                               const PopupFeatures& features)>;

    // Stand-ins waiting for their address at one time; a script's pop-up beyond them is refused.
    static constexpr std::size_t kMaxStandIns = 4;

    // `notices` gets the refusals' log line and must outlive this object.
    WebPopups(Report report, Place place, NoticeSink& notices);
    WebPopups(const WebPopups&) = delete;
    WebPopups& operator=(const WebPopups&) = delete;
    ~WebPopups();

    // Pop-ups get windows of their own only once a host is set; `host` must outlive their windows.
    void setHost(std::shared_ptr<const PopupHost> host) { host_ = std::move(host); }

    // The answer to `requester`'s "create": a stand-in view, or null when there is nothing to stand in for
    // or when kMaxStandIns already wait.
    GtkWidget* create(WebKitWebView* requester, WebKitNavigationAction* action);
    // Stand-ins still waiting for their address.
    std::size_t pending() const;
    // The view's page gave way to another: its script can no longer use the stand-ins it held.
    void openerLeft();

  private:
    struct Popup;

    static GtkWidget* createRequested(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    static gboolean decidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
    static void closed(WebKitWebView* view, gpointer self);
    static void standInLoaded(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean printRequested(WebKitWebView* view, WebKitPrintOperation*, gpointer self);
    static void titleNotified(GObject* view, GParamSpec*, gpointer self);
    static void contentRead(GObject* view, GAsyncResult* result, gpointer self);
    // The empty stand-in for `view` holds a document its opener wrote: it goes where the page says.
    void written(WebKitWebView* view);
    // The stand-in for `view` has its first real address, `decision`: it goes where the page says.
    void addressed(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    // The window takes the stand-in's view; `decision`, when there is one, is its first address's.
    void openWindow(Popup& popup, const PopupFeatures& features, PopupEvents& events,
                    WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    void release(WebKitWebView* view);

    Report report_;
    Place place_;
    NoticeSink& notices_;
    std::shared_ptr<const PopupHost> host_;
    IdleSweptList<Popup> popups_;
    IdleSweptList<GtkPopupWindow> windows_;
    GObjectPtr<GCancellable> reads_;  // the stand-ins' content checks, cancelled when this object goes
    bool refusalLogged_ = false;      // since the stand-ins last ran out
};

// The features a script gave `view`'s window, opened by a view of `openerWidth` x `openerHeight`
// (WebKit has set them by the new view's first navigation decision, after its "ready-to-show").
PopupFeatures popupFeatures(WebKitWebView* view, int openerWidth, int openerHeight);

}  // namespace halvik::platform
