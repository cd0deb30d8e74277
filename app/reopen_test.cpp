// The application object's events reaching the hub: launch, reopen and a quit request, through the
// routing the real application shares with the fake; and a notification's click, which the page passes on.
#include <gtest/gtest.h>

#include "app/app_delegate.h"
#include "tests/fake_platform.h"
#include "tests/test_support.h"

namespace halvik {
namespace {

class ApplicationEventsTest : public ::testing::Test {
  protected:
    testing::TempDir dir_;
    testing::FakePlatform fake_;
    const Config config_{8780, homeUrl(8780), dir_.path()};
    AppDelegate delegate_{config_, Installation{}, fake_.platform};
};

TEST_F(ApplicationEventsTest, FirstActivationLaunchesAndHoldsLaterOnesShowTheSameWindowAgain) {
    fake_.application.run(delegate_);
    fake_.application.activate();
    ASSERT_TRUE(delegate_.hasWindow());
    testing::FakeWindow* window = fake_.desktop.window;
    EXPECT_EQ(fake_.application.calls, (std::vector<std::string>{"run", "hold"}));

    window->shown = false;  // the user closed it
    fake_.desktop.effects.clear();
    fake_.application.activate();
    EXPECT_EQ(fake_.desktop.window, window);
    EXPECT_TRUE(window->shown);
    EXPECT_EQ(fake_.desktop.effects, std::vector<std::string>{"show"});
    EXPECT_EQ(fake_.application.calls, (std::vector<std::string>{"run", "hold"}));
}

TEST_F(ApplicationEventsTest, ReopenBeforeLaunchHasNothingToShowAndDoesNotCrash) {
    EXPECT_TRUE(delegate_.applicationShouldHandleReopen());
    EXPECT_FALSE(delegate_.hasWindow());
}

TEST_F(ApplicationEventsTest, QuitWithNothingRunningWritesTheSettingsAndExitsWithZero) {
    fake_.application.run(delegate_);
    fake_.application.activate();
    fake_.application.terminate();
    EXPECT_EQ(fake_.application.calls, (std::vector<std::string>{"run", "hold", "quit asked", "exit 0"}));
    EXPECT_EQ(fake_.desktop.settingsStore.flushes, 1);
}

TEST_F(ApplicationEventsTest, AClickOnOneOfThePagesNotificationsBringsTheHiddenWindowBack) {
    fake_.application.run(delegate_);
    fake_.application.activate();
    testing::FakeWindow& window = *fake_.desktop.window;
    window.minimize();
    window.hide();
    ASSERT_FALSE(window.shown);
    window.listeners.requests.notificationActivated();
    EXPECT_TRUE(window.shown);
    EXPECT_EQ(fake_.desktop.effects.back(), "show");
}

}  // namespace
}  // namespace halvik
