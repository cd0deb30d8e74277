// WebFileChooser: a page's upload field asking for files ("run-file-chooser"). The request goes to
// PageRequests::fileChooserRequested, whose answer may come later and is given to WebKit once; a request
// never answered is cancelled when the last copy of its answer goes, so that the page is not left
// waiting. Owned by GtkWebView, main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/desktop.h"
#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

class WebFileChooser {
  public:
    // `events` must outlive this object.
    WebFileChooser(WebKitWebView* view, PageRequests& events);

  private:
    static gboolean requested(WebKitWebView*, WebKitFileChooserRequest* request, gpointer self);

    PageRequests& events_;
    SignalConnection connection_;
};

}  // namespace halvik::platform
