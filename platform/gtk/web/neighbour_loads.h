// NeighbourLoads: names in the log, once per address and run, each other server on this computer that a
// page of the view loads from (a frame, an image, a script, a fetch). The view's content rule has sent
// those loads without the CRM's cookies (loopback_neighbours.h). Owned by GtkWebView, main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

class NeighbourLoads {
  public:
    // `backend`: the backend's address beginnings; nothing is watched when empty. `notices` must outlive
    // this object.
    NeighbourLoads(WebKitWebView* view, std::vector<std::string> backend, NoticeSink& notices);

  private:
    static void loadStarted(WebKitWebView* view, WebKitWebResource* resource, WebKitURIRequest* request,
                            gpointer self);

    std::vector<std::string> backend_;
    NoticeSink& notices_;
    std::vector<SignalConnection> connections_;
};

}  // namespace halvik::platform
