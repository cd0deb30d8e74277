#include "ui/popup_rule.h"

#include "ui/navigation.h"

namespace halvik {

bool asksForPopupWindow(const platform::PopupFeatures& features) {
    return features.width > 0 || features.height > 0 || (!features.locationbar && !features.toolbar) ||
           !features.menubar || !features.statusbar || !features.scrollbars || !features.resizable;
}

PopupPlace popupPlace(const platform::PopupRequest& request, std::int64_t port) {
    // Its document exists nowhere else: in place there would be nothing to show.
    if (request.byScript && request.written) {
        return PopupPlace::OwnWindow;
    }
    // An empty window given its address later may have been meant for anything (a print preview, a
    // download); only an address known when the window was asked for says what the window is for.
    const auto& url = request.navigation.url;
    if (!request.byScript || !request.addressAtOpen || !url || !isBackendAddress(*url, port)) {
        return PopupPlace::InPlace;
    }
    return asksForPopupWindow(request.features) ? PopupPlace::OwnWindow : PopupPlace::InPlace;
}

}  // namespace halvik
