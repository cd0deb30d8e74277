// DeveloperTools: WebKit's web inspector for backend authors, on when the shell is asked for it. With it
// on, the page's context menu offers "Inspect Element" and Ctrl+Shift+I opens the inspector (WebKitGTK
// binds no key to it); with it off, the view has neither and Ctrl+Shift+I is the page's like any key.
// Owned by GtkWebView, main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>

#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

// True for Ctrl+Shift+I (either case of the letter, other modifiers ignored except Alt and Super).
bool opensInspector(const GdkEventKey& event);

class DeveloperTools {
  public:
    // `view` must outlive this.
    DeveloperTools(WebKitWebView* view, bool enabled);

  private:
    static gboolean keyPressed(GtkWidget* view, GdkEventKey* event, gpointer);

    std::optional<SignalConnection> key_;
};

}  // namespace halvik::platform
