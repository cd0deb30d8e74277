// HeldFileInputs: the file inputs whose chooser a page opened by script stay alive until it closes.
// Single-page apps make an input that is never put into the document, open its chooser with click() or
// showPicker() and keep no reference of their own; WebKit's chooser does not hold its input either, so the
// page's next garbage collection takes the input, its listeners with it, and the chosen file reaches no
// change handler (browsers keep such an input while its chooser is open). A script in the page's own world
// of every frame holds each file input opened so, until its change or cancel event, and leaves everything
// else to WebKit. Called by GtkWebView for a main view; main thread only.
#pragma once

#include <webkit2/webkit2.h>

namespace halvik::platform {

// Adds the script to `view`'s content manager, which its related views share. Once per main view.
void holdFileInputsWhileChoosing(WebKitWebView* view);

}  // namespace halvik::platform
