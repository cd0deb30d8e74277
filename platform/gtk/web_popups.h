// WebPopups: the answer to a page's request for a new window ("create"). No second view is ever shown: a
// request that names its address is reported at once, and an empty one (window.open('')) gets a hidden
// related view that stands in for the window the script holds until the script gives it an address,
// which is then reported in the same way and the stand-in dropped. Owned by GtkWebView, main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstddef>
#include <functional>

#include "platform/gtk/idle_swept_list.h"

namespace halvik::platform {

class WebPopups {
  public:
    // `report` gets each pop-up's navigation action with a real address, inside the signal that brought
    // it; it must not destroy this object.
    using Report = std::function<void(WebKitNavigationAction* action)>;

    explicit WebPopups(Report report);
    WebPopups(const WebPopups&) = delete;
    WebPopups& operator=(const WebPopups&) = delete;
    ~WebPopups();

    // The answer to `requester`'s "create": a stand-in view, or null when there is nothing to stand in for.
    GtkWidget* create(WebKitWebView* requester, WebKitNavigationAction* action);
    // Stand-ins still waiting for their address.
    std::size_t pending() const { return popups_.size(); }

  private:
    struct Popup;

    static GtkWidget* createRequested(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    static gboolean decidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
    static void closed(WebKitWebView* view, gpointer self);
    void release(WebKitWebView* view);

    Report report_;
    IdleSweptList<Popup> popups_;
};

}  // namespace halvik::platform
