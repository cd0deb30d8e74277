// The real platform's side of Help → Copy Diagnostics: what GTK, GLib, WebKit and the kernel tell of the
// running program (see RuntimeReport), and the clipboard the text goes to. GtkDesktop calls these; main
// thread only, once GTK has started.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "platform/runtime_report.h"

namespace halvik::platform {

// `context` is the views' web context, null while it is not made yet (its sandbox is not known then).
RuntimeReport gatherRuntimeReport(WebKitWebContext* context);

// The display's CLIPBOARD selection holds `text` from now on, served by this process while it runs.
void putOnClipboard(const std::string& text);

}  // namespace halvik::platform
