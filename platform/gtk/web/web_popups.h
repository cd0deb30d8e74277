// WebPopups: the answer to a page's request for a new window ("create"). No second view is ever shown: a
// request that names its address is reported at once, and an empty one (window.open('')) gets a hidden
// related view that stands in for the window the script holds until the script gives it an address,
// which is then reported in the same way and the stand-in dropped. A page that keeps asking for empty
// windows gets a few stand-ins and then null, and the log one line for each time they ran out. Owned by
// GtkWebView, main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstddef>
#include <functional>

#include "platform/desktop.h"
#include "platform/gtk/runtime/idle_swept_list.h"

namespace halvik::platform {

class WebPopups {
  public:
    // `report` gets each pop-up's navigation action with a real address, inside the signal that brought
    // it; it must not destroy this object.
    using Report = std::function<void(WebKitNavigationAction* action)>;

    // Stand-ins waiting for their address at one time; an empty pop-up beyond them is refused.
    static constexpr std::size_t kMaxStandIns = 4;

    // `notices` gets the refusals' log line and must outlive this object.
    WebPopups(Report report, NoticeSink& notices);
    WebPopups(const WebPopups&) = delete;
    WebPopups& operator=(const WebPopups&) = delete;
    ~WebPopups();

    // The answer to `requester`'s "create": a stand-in view, or null when there is nothing to stand in for
    // or when kMaxStandIns already wait.
    GtkWidget* create(WebKitWebView* requester, WebKitNavigationAction* action);
    // Stand-ins still waiting for their address.
    std::size_t pending() const;

  private:
    struct Popup;

    static GtkWidget* createRequested(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    static gboolean decidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
    static void closed(WebKitWebView* view, gpointer self);
    void release(WebKitWebView* view);

    Report report_;
    NoticeSink& notices_;
    IdleSweptList<Popup> popups_;
    bool refusalLogged_ = false;  // since the stand-ins last ran out
};

}  // namespace halvik::platform
