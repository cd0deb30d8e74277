#include <gtest/gtest.h>

#include "app/app_delegate.h"
#include "tests/fake_platform.h"
#include "tests/test_support.h"

namespace halvik {
namespace {

TEST(Reopen, ShowsTheSameWindowAgainWithoutReloadingIt) {
    testing::TempDir dir;
    testing::FakePlatform fake;
    const Config config{8780, homeUrl(8780), dir.path()};
    AppDelegate delegate(config, Installation{}, fake.platform);
    EXPECT_TRUE(delegate.applicationShouldHandleReopen());  // before launch: nothing to show, no crash

    delegate.applicationDidFinishLaunching();
    testing::FakeWindow* window = fake.desktop.window;
    window->shown = false;  // the user closed it
    fake.desktop.effects.clear();
    EXPECT_TRUE(delegate.applicationShouldHandleReopen());
    EXPECT_EQ(fake.desktop.window, window);
    EXPECT_TRUE(window->shown);
    EXPECT_EQ(fake.desktop.effects, std::vector<std::string>{"show"});
}

}  // namespace
}  // namespace halvik
