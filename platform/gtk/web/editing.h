// The WebKit editing command for each EditCommand. Used by GtkWebView, main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/desktop.h"

namespace halvik::platform {

// Runs `command` on the focused content of `view` (a field, an editable element, or the page's text).
void executeEditing(WebKitWebView* view, EditCommand command);

}  // namespace halvik::platform
