// The right-click menu's rule, and the page's answers to the menu on the fake platform.
#include "ui/context_menu.h"

#include <gtest/gtest.h>

#include "tests/page_rig.h"

namespace halvik {
namespace {

using platform::PageMenuAction;
using C = platform::PageMenuChoice;

TEST(PageMenuChoice, TheShellFetchesOnlyTheBackendAndHandsForeignAddressesOutOnce) {
    struct Case {
        PageMenuAction action;
        std::optional<std::string> address;
        C choice;
    };
    const std::string backend = "http://127.0.0.1:8780/deals/4";
    const std::string foreign = "https://maps.example.com/place";
    const std::string exportData = "data:text/csv,a%2Cb";
    const Case cases[] = {
        {PageMenuAction::OpenLink, backend, C::Keep},
        {PageMenuAction::OpenLinkInNewWindow, backend, C::Keep},
        {PageMenuAction::DownloadLink, backend, C::Keep},
        {PageMenuAction::DownloadLink, "blob:http://127.0.0.1:8780/2f1e", C::Keep},
        {PageMenuAction::DownloadLink, exportData, C::Keep},
        {PageMenuAction::OpenLink, exportData, C::Keep},  // saved, as a click on it is
        // A foreign link: one item hands it to the desktop, none makes the shell fetch it.
        {PageMenuAction::OpenLink, foreign, C::HandOut},
        {PageMenuAction::OpenLinkInNewWindow, foreign, C::LeaveOut},
        {PageMenuAction::DownloadLink, foreign, C::LeaveOut},
        {PageMenuAction::DownloadLink, "http://127.0.0.1:8781/file.csv", C::LeaveOut},  // another port
        {PageMenuAction::OpenLink, "mailto:team@example.com", C::HandOut},
        {PageMenuAction::DownloadLink, "mailto:team@example.com", C::LeaveOut},
        // Addresses nobody may open.
        {PageMenuAction::OpenLink, "file:///etc/passwd", C::LeaveOut},
        {PageMenuAction::DownloadLink, "file:///etc/passwd", C::LeaveOut},
        {PageMenuAction::OpenLink, "javascript:run()", C::LeaveOut},
        {PageMenuAction::OpenLink, std::nullopt, C::LeaveOut},
        // Images, video and audio as links.
        {PageMenuAction::OpenMedia, backend, C::Keep},
        {PageMenuAction::DownloadMedia, backend, C::Keep},
        {PageMenuAction::OpenMedia, foreign, C::HandOut},
        {PageMenuAction::DownloadMedia, foreign, C::LeaveOut},
        {PageMenuAction::DownloadMedia, "data:image/png;base64,iVBORw0=", C::Keep},
        // The menu does not say which frame it is on.
        {PageMenuAction::OpenFrame, std::nullopt, C::LeaveOut},
        {PageMenuAction::OpenFrame, backend, C::LeaveOut},
        // Copy, paste, spelling, reload act on the page, wherever the pointer is.
        {PageMenuAction::Other, foreign, C::Keep},
        {PageMenuAction::Other, std::nullopt, C::Keep},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pageMenuChoice(c.action, c.address, 8780), c.choice)
            << static_cast<int>(c.action) << " " << c.address.value_or("(none)");
    }
}

TEST(PageMenu, TheHandOutItemIsWordedInTheInterfaceLanguageAndOpensTheAddressOncePerRightClick) {
    testing::PageRig rig;
    platform::PageEvents& events = rig.page;
    const auto answer = events.pageMenuItem(PageMenuAction::OpenLink, "https://example.com/a");
    EXPECT_EQ(answer.choice, C::HandOut);
    EXPECT_EQ(answer.label, "Открыть ссылку в браузере");
    EXPECT_EQ(events.pageMenuItem(PageMenuAction::OpenLink, "mailto:team@example.com").label,
              "Написать в почтовой программе");
    EXPECT_EQ(events.pageMenuItem(PageMenuAction::DownloadLink, "https://example.com/a").choice, C::LeaveOut);
    rig.useEnglish();
    EXPECT_EQ(events.pageMenuItem(PageMenuAction::OpenMedia, "https://example.com/a.png").label,
              "Open Link in Browser");

    // The right click that opened the menu is the user's action: spent once, as a click on a link.
    events.pageMenuHandOut({.url = "https://example.com/a", .userAction = 5, .page = 1});
    events.pageMenuHandOut({.url = "https://example.com/b", .userAction = 5, .page = 1});
    // A page's script cannot spend the same press again.
    events.decideNavigation({.url = "https://example.com/c", .userAction = 5, .page = 1});
    events.pageMayShow({.url = "https://example.com/c", .userAction = 0, .page = 1});
    // Only foreign addresses are handed out, whatever the menu was made from.
    events.pageMenuHandOut({.url = "file:///etc/passwd", .userAction = 6, .page = 1});
    events.pageMenuHandOut({.url = "http://127.0.0.1:8780/", .userAction = 7, .page = 1});
    events.pageMenuHandOut({.url = "https://example.com/d", .userAction = 8, .page = 1});
    EXPECT_EQ(rig.fake.desktop.openedExternally,
              (std::vector<std::string>{"https://example.com/a", "https://example.com/d"}));
}

TEST(PageMenu, DownloadsFromTheBackendsAddressPassTheCheckOfWhoHoldsThePort) {
    testing::PageRig rig;
    platform::PageEvents& events = rig.page;
    const std::string report = "http://127.0.0.1:8780/reports/3.csv";
    EXPECT_EQ(events.pageMenuItem(PageMenuAction::DownloadLink, report).choice, C::Keep);
    EXPECT_EQ(rig.checks, 1);

    rig.mayShow = false;  // another user's server took the port
    EXPECT_EQ(events.pageMenuItem(PageMenuAction::DownloadLink, report).choice, C::LeaveOut);
    EXPECT_EQ(events.pageMenuItem(PageMenuAction::DownloadMedia, "http://127.0.0.1:8780/a.png").choice,
              C::LeaveOut);
    // Nothing is fetched from the server for these: no check, the items stay.
    const int checks = rig.checks;
    EXPECT_EQ(events.pageMenuItem(PageMenuAction::DownloadLink, "data:text/csv,a%2Cb").choice, C::Keep);
    EXPECT_EQ(events.pageMenuItem(PageMenuAction::Other, report).choice, C::Keep);
    EXPECT_EQ(rig.checks, checks);
}

}  // namespace
}  // namespace halvik
