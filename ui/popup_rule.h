// Where a page's new window goes, with no platform: a script's pop-up that asks to be a window, to the
// backend's own address, gets a window of its own; every other new window loads in place (or is handed
// out) as a link would. Page applies it on the main thread.
#pragma once

#include <cstdint>

#include "platform/desktop.h"

namespace halvik {

enum class PopupPlace {
    InPlace,    // in the view that asked, under the navigation rules
    OwnWindow,  // a window of its own
};

// Whether window.open's features make a pop-up as the web reads them: a size given, the location bar and
// the toolbar both asked away, or the menu bar, status bar or scroll bars asked away, or no resizing.
bool asksForPopupWindow(const platform::PopupFeatures& features);

// OwnWindow for window.open given the backend's address (see isBackendAddress) and features that ask for
// a pop-up, and for an empty window the script wrote a document into. Links and forms with a new-window
// target, window.open without features, the empty window given its address later, and any other address stay
// InPlace.
PopupPlace popupPlace(const platform::PopupRequest& request, std::int64_t port);

}  // namespace halvik
