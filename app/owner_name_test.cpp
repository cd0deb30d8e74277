// The owner check compares uids on the spot; the name of another user holding the port is looked up
// without anyone waiting for it (a directory service may take seconds or never answer), on the fake
// platform.
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/app_delegate.h"
#include "tests/installed_shell.h"
#include "ui/status_page.h"

namespace halvik {
namespace {

using platform::PortHolder;
using testing::InstalledShell;
using testing::readFile;

const uid_t kOther = ::geteuid() + 1;

PortHolder held(uid_t uid) {
    return {.kind = PortHolder::Kind::Found, .uid = uid};
}

std::string heldEn(const std::string& who) {
    return "Port 8780 is held by another user's program (" + who +
           "). Halvik CRM does not open it, so that your login details do not reach it. Choose another port "
           "with CRM_PORT.";
}

TEST(OwnerName, TheOwnUsersServerIsCheckedAndShownWithoutAnyNameLookedUp) {
    InstalledShell installed;
    installed.fake.ports.holder = held(::geteuid());
    installed.fake.users.answers = false;
    AppDelegate& shell = installed.launch({{.ready = true}});
    installed.fake.queue.advance(1);
    ASSERT_EQ(installed.homeLoads().size(), 1u);
    installed.fake.desktop.webView->current = "http://127.0.0.1:8780/deals";
    EXPECT_EQ(installed.fake.desktop.window->listeners.page.decideNavigation(
                  {.url = "http://127.0.0.1:8780/contacts", .userAction = 1}),
              platform::NavigationAnswer::Load);
    shell.perform(Command::Reload);
    EXPECT_TRUE(installed.fake.users.asked.empty());
}

TEST(OwnerName, ANameThatNeverComesLeavesTheRefusalToTheUidAloneAfterAShortWait) {
    InstalledShell installed;
    installed.useEnglish();
    installed.fake.ports.holder = held(kOther);
    installed.fake.users.answers = false;
    installed.launch({{.ready = true}});
    installed.fake.queue.drain();
    // Refused at once: no request to the port, nothing started; only the wording waits.
    EXPECT_EQ(installed.fake.users.asked, std::vector<uid_t>{kOther});
    EXPECT_TRUE(installed.fake.probe.urls.empty());
    EXPECT_TRUE(installed.fake.launcher.prepared.empty());
    const std::string uid = "uid " + std::to_string(kOther);
    EXPECT_NE(installed.fake.desktop.webView->htmlLoads.back(), statusPageDocument(heldEn(uid)));
    installed.fake.queue.advance(kUserNameWaitSeconds);
    EXPECT_EQ(installed.fake.desktop.webView->htmlLoads.back(), statusPageDocument(heldEn(uid)));
    EXPECT_TRUE(installed.homeLoads().empty());
    EXPECT_EQ(readFile(installed.log()),
              "[app] port 8780 is held by another user's program (" + uid + "): not shown\n");
}

TEST(OwnerName, ARefusalWordedLateCoversNoPageShownSince) {
    InstalledShell installed;
    installed.useEnglish();
    AppDelegate& shell = installed.launch({{.ready = true}});
    installed.fake.queue.advance(1);
    ASSERT_EQ(installed.homeLoads().size(), 1u);
    installed.fake.desktop.window->listeners.page.contentProcessEnded();  // a status page shows

    installed.fake.users.answers = false;
    installed.fake.ports.holder = held(kOther);
    shell.perform(Command::Reload);
    installed.fake.ports.holder = held(::geteuid());  // the port back in this user's hands
    shell.perform(Command::GoHome);
    ASSERT_EQ(installed.homeLoads().size(), 2u);
    const std::size_t pages = installed.pagesShown();
    installed.fake.queue.advance(kUserNameWaitSeconds);
    EXPECT_EQ(installed.pagesShown(), pages);  // the home page stays
    EXPECT_NE(readFile(installed.log()).find("is held by another user's program (uid "), std::string::npos);
}

}  // namespace
}  // namespace halvik
