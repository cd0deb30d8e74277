#include "ui/context_menu.h"

#include "ui/navigation.h"

namespace halvik {

using platform::PageMenuAction;
using platform::PageMenuChoice;

PageMenuChoice pageMenuChoice(PageMenuAction action, const std::optional<std::string>& address,
                              std::int64_t port) {
    if (action == PageMenuAction::Other) {
        return PageMenuChoice::Keep;
    }
    // The menu does not say which frame it was opened on: its address cannot be judged.
    if (action == PageMenuAction::OpenFrame) {
        return PageMenuChoice::LeaveOut;
    }
    switch (navigationVerdict(address, port)) {
        case NavigationVerdict::Allow:
        case NavigationVerdict::SaveOnly:
            // The backend's own addresses, and exports that need no server at all.
            return PageMenuChoice::Keep;
        case NavigationVerdict::HandOver:
            // One item hands the address out; a download of it would be the shell fetching that site.
            return action == PageMenuAction::OpenLink || action == PageMenuAction::OpenMedia
                       ? PageMenuChoice::HandOut
                       : PageMenuChoice::LeaveOut;
        case NavigationVerdict::Cancel:
            break;
    }
    return PageMenuChoice::LeaveOut;
}

bool fetchesFromTheServer(platform::PageMenuAction action) {
    return action == platform::PageMenuAction::DownloadLink ||
           action == platform::PageMenuAction::DownloadMedia;
}

}  // namespace halvik
