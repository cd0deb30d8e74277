// The rule for the web view's right-click menu: which of WebKit's items on links, images, video, audio
// and frames the menu keeps. The shell never fetches a foreign address itself, and the user's choice of
// a foreign address is a hand-out to the desktop like a click on it. No platform; Page applies it as the
// menu opens.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/desktop.h"

namespace halvik {

// The choice for the item `action` whose address (the link's, the image's or the media's) is `address`,
// in a window that shows the backend on `port`. Items that act on the page itself (copy, paste,
// spelling, reload, media controls, the inspector) stay.
platform::PageMenuChoice pageMenuChoice(platform::PageMenuAction action,
                                        const std::optional<std::string>& address, std::int64_t port);

// Whether choosing `action` makes the shell itself fetch its address (the download items).
bool fetchesFromTheServer(platform::PageMenuAction action);

}  // namespace halvik
