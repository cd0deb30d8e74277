// Whether the web view composites its page with GL. Where a GPU renders, compositing is what makes
// scrolling and animations smooth; where the only GL is a software one (virtual machines, remote
// desktops, Xvfb), it buys nothing and costs the page's web process some 80 MB of buffers. A machine
// without a GPU render node (/dev/dri/renderD*) that this user may open has only software GL, so the view
// draws without compositing there; where one exists, the way of drawing is chosen, checked and
// remembered by drawing_fallback.h. WebKit's own variables still decide when the environment sets them.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "platform/runtime_report.h"

namespace halvik::platform {

// Whether `dri` (/dev/dri) holds a render node this process may read and write.
bool hasRenderNode(const std::filesystem::path& dri);

// Sets `settings`' hardware acceleration policy for the way this start draws (drawing_fallback.h);
// the line for the application log that says which way and why.
std::optional<std::string> chooseCompositing(WebKitSettings* settings);

// The decision chooseCompositing takes in this process, and for SetByEnvironment the variables that took
// it ("WEBKIT_DISABLE_COMPOSITING_MODE=1").
std::pair<Compositing, std::string> compositingDecision();

}  // namespace halvik::platform
