// WebPrinting: the view's page through GTK's print dialog, for the menu's Print and for a page's own
// window.print() ("print"), which WebKit lets through to its default (so that a frame's print() prints
// that frame). Both dialogs open with the printer, settings and page setup of the last print that went
// ahead; a cancelled dialog changes nothing. Owned by GtkWebView, main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "platform/glib_ptr.h"
#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

class WebPrinting {
  public:
    explicit WebPrinting(WebKitWebView* view);
    WebPrinting(const WebPrinting&) = delete;
    WebPrinting& operator=(const WebPrinting&) = delete;

    // Runs the dialog, modal to the view's window while that is on screen, and returns once it closes.
    void print();

  private:
    // What the last print that went ahead chose. Shared with the prints still running, which may end
    // after this object.
    struct Choices {
        GObjectPtr<GtkPrintSettings> settings;
        GObjectPtr<GtkPageSetup> pageSetup;
        void offerTo(WebKitPrintOperation* operation) const;
        void takeFrom(WebKitPrintOperation* operation);
    };

    static gboolean printRequested(WebKitWebView*, WebKitPrintOperation* operation, gpointer self);
    static void printFinished(WebKitPrintOperation* operation, gpointer choices);

    WebKitWebView* view_;
    std::shared_ptr<Choices> choices_ = std::make_shared<Choices>();
    SignalConnection connection_;
};

}  // namespace halvik::platform
