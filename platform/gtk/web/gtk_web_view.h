// GtkWebView: the web view on WebKitGTK 4.1. It owns one WebKitWebView widget, which CRMWindow places
// under its drag strip, loads what the page asks and reports what the view does to PageEvents:
// navigation decisions, provisional load failures, committed and finished pages, title changes and the end
// of the web process here; its history as session state (session_state.h);
// pop-ups (web_popups.h), downloads (web_downloads.h), upload fields (web_file_chooser.h), files dropped
// from other programs (dropped_files.h), printing
// (web_printing.h), Ctrl with the scroll wheel (zoom_wheel.h), the link under the pointer (link_hover.h),
// permissions and notifications (web_permissions.h), the web inspector (developer_tools.h), pasted images
// (pasted_images.h), the loads of other servers on this computer (neighbour_loads.h), the page's say in
// being left (page_closing.h) and the check that its first pages reach the screen (drawing_fallback.h)
// through the parts it owns; spell checking on the desktop's web context, whose notices its NoticeSink
// gets while the view lives. Created by GtkDesktop (a pop-up window's by
// GtkPopupWindow); used by the page through WebView, main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/glib_ptr.h"
#include "platform/gtk/runtime/glib_handles.h"
#include "platform/gtk/web/developer_tools.h"
#include "platform/gtk/web/drawing_fallback.h"
#include "platform/gtk/web/dropped_files.h"
#include "platform/gtk/web/late_spelling.h"
#include "platform/gtk/web/link_hover.h"
#include "platform/gtk/web/main_page_filter.h"
#include "platform/gtk/web/neighbour_loads.h"
#include "platform/gtk/web/page_closing.h"
#include "platform/gtk/web/pasted_images.h"
#include "platform/gtk/web/touchpad_gestures.h"
#include "platform/gtk/web/user_actions.h"
#include "platform/gtk/web/web_context.h"
#include "platform/gtk/web/web_context_menu.h"
#include "platform/gtk/web/web_downloads.h"
#include "platform/gtk/web/web_file_chooser.h"
#include "platform/gtk/web/web_permissions.h"
#include "platform/gtk/web/web_popups.h"
#include "platform/gtk/web/web_printing.h"
#include "platform/gtk/web/zoom_wheel.h"

namespace halvik::platform {

class GtkWebView final : public WebView {
  public:
    // `context` and the listeners must outlive the view. `loadLimitSeconds`: how long loadUri waits for an
    // answer before it stops the load.
    GtkWebView(ShellWebContext& context, const WebViewSettings& settings, PageEvents& events,
               PageRequests& requests, NoticeSink& notices, unsigned loadLimitSeconds = 60);
    // A pop-up window's view: `related` was made related to another view (same web context, settings and
    // web process) and is taken over; its own pop-ups go to windows for `host` too.
    GtkWebView(GObjectPtr<WebKitWebView> related, std::shared_ptr<const PopupHost> host, PopupEvents& events,
               PageRequests& requests, NoticeSink& notices);
    GtkWebView(const GtkWebView&) = delete;
    GtkWebView& operator=(const GtkWebView&) = delete;
    ~GtkWebView() override;

    void loadHtml(const std::string& html) override;
    void loadUri(const std::string& uri) override;
    void edit(EditCommand command) override;
    std::optional<std::string> currentUri() override;
    void goBack() override;
    void goForward() override;
    void reload() override;
    void setZoom(double factor) override;
    void print() override;
    void askToClose(std::function<void(bool agreed)> answer) override;
    void download(const std::string& uri) override;
    std::string sessionState() override;
    bool restoreSession(const std::string& state) override;

    WebKitWebView* view() const { return view_.get(); }
    // Script pop-ups that ask for it get windows of their own, transient for `host`'s window.
    void hostPopups(std::shared_ptr<const PopupHost> host) { popups_.setHost(std::move(host)); }
    // Answers a navigation `decision` of this view's that came to another handler first (a stand-in's).
    void decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }
    // Hidden views that stand in for empty pop-ups until they get their address.
    std::size_t pendingPopups() const { return popups_.pending(); }
    // Downloads this view has started that have not ended yet.
    std::size_t activeDownloads() const { return downloads_.active(); }
    // Responses of sub-frames dropped so far because their address was to be saved only.
    std::size_t refusedToShow() const { return refused_; }

  private:
    GtkWebView(ShellWebContext* context, GObjectPtr<WebKitWebView> related, const WebViewSettings& settings,
               PageEvents& events, PageRequests& requests, NoticeSink& notices, unsigned loadLimitSeconds);
    PopupPlacement placePopup(WebKitNavigationAction* action, WebPopups::Opening opening,
                              const PopupFeatures& features);

    static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
    static GtkWidget* createRequested(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    static void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean loadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error,
                               gpointer self);
    static void processTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    static void titleRead(GObject* view, GAsyncResult* result, gpointer self);
    static void titleNotified(GObject*, GParamSpec*, gpointer self);
    static gboolean loadTimedOut(gpointer self);

    // How many addresses answered "save only" are remembered until their response comes.
    static constexpr std::size_t kSaveOnlyKept = 8;

    NavigationRequest requestFor(WebKitNavigationAction* action) const;
    // The response of an address answered "save only" that did not become a download: the main page's is
    // saved instead, a frame's dropped.
    gboolean refuseToShow(WebKitResponsePolicyDecision* decision);
    // Drops the main page's response when the page may not show its address.
    gboolean keepOffTheMainView(WebKitResponsePolicyDecision* decision);
    // The main page's answer has come, to be shown: PageEvents::pageArriving.
    void responseArrived(WebKitResponsePolicyDecision* decision);
    void popupAddressed(WebKitNavigationAction* action);
    void limitedLoadAnswered();

    const unsigned loadLimitSeconds_;
    PageEvents& events_;
    NoticeSink& notices_;
    // Before the view: the context's notices reach this view's sink from the moment it is made.
    std::optional<ShellWebContext::Listening> contextNotices_;  // none for a pop-up's view
    GObjectPtr<WebKitWebView> view_;
    GObjectPtr<GCancellable> pending_;  // cancels script results still on their way when the view goes
    WebPopups popups_;
    WebDownloads downloads_;
    DroppedFiles droppedFiles_;  // before fileChooser_: answers its own chooser requests first
    WebFileChooser fileChooser_;
    WebPrinting printing_;
    ZoomWheel zoomWheel_;
    std::optional<TouchpadGestures> gestures_;  // set up with the view's settings
    LinkHover linkHover_;
    WebPermissions permissions_;
    DeveloperTools developerTools_;
    UserActions userActions_;
    PageClosing closing_;
    WebContextMenu contextMenu_;
    MainPageFilter mainPageFilter_;
    NeighbourLoads neighbourLoads_;
    std::optional<LateSpelling> spelling_;      // the main view's only
    std::optional<PastedImages> pastedImages_;  // the main view's, for its pop-ups too
    std::optional<DrawingCheck> drawingCheck_;  // the main view's only
    std::vector<SignalConnection> connections_;
    std::uint64_t page_ = 0;  // pages committed in the view so far
    // Addresses answered "save only" whose response, if one comes, is not to be shown; the oldest go first.
    std::deque<std::string> saveOnly_;
    std::size_t refused_ = 0;
    SourceHandle loadLimit_;           // stops a load that has had no answer within its time limit
    bool limitedLoadStarted_ = false;  // the load loadLimit_ watches has reported WEBKIT_LOAD_STARTED
    bool stoppedByLimit_ = false;      // the next cancellation is the limit's, not a newer load's
    bool loadFailed_ = false;          // the current load failed: its FINISHED is no finished page
};

}  // namespace halvik::platform
