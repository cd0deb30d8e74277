// Stopping every child on the fake platform: the order of signals, the one shared grace period and the
// forced stop.
#include "services/shutdown.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "tests/fake_platform.h"
#include "tests/test_support.h"

namespace halvik {
namespace {

using testing::FakeChild;
using testing::FakeChildScript;
using Signals = std::vector<int>;

class ShutdownTest : public ::testing::Test {
  protected:
    // A child started with `script` and listed, as the backend and the tunnel proxy are.
    FakeChild& add(FakeChildScript script) {
        fake_.launcher.nextScript = script;
        auto task = children_.prepare("/bin/child", {});
        std::string error;
        task->launch(error);
        children_.tasks().push_back(task);
        return *fake_.launcher.prepared.back();
    }
    testing::FakeQueue& queue() { return fake_.queue; }

    testing::FakePlatform fake_;
    testing::TempDir temp_;
    const Config config_{8780, homeUrl(8780), temp_ / "data"};
    AppLog log_{config_.dataDir};
    Children children_{config_, fake_.launcher, log_};
    Shutdown shutdown_{children_, fake_.queue, fake_.queue};
};

TEST_F(ShutdownTest, WithNothingListedItReturnsAtOnce) {
    FakeChild& child = add({});
    shutdown_.stopChildren();
    EXPECT_TRUE(children_.tasks().empty());
    const double sleptBefore = queue().slept();
    shutdown_.stopChildren();  // a second call finds nothing to do
    EXPECT_EQ(queue().slept(), sleptBefore);
    EXPECT_EQ(child.signals, Signals{SIGTERM});
}

TEST_F(ShutdownTest, ACooperativeChildEndsTheWaitAtTheNextCheckWithoutSigkill) {
    FakeChild& first = add({.sigtermDelay = 0.45});
    FakeChild& second = add({});
    shutdown_.stopChildren();
    EXPECT_EQ(first.signals, Signals{SIGTERM});
    EXPECT_EQ(second.signals, Signals{SIGTERM});
    EXPECT_NEAR(queue().slept(), 0.5, 1e-9);
    EXPECT_TRUE(children_.tasks().empty());
}

TEST_F(ShutdownTest, ChildrenThatEndAtOnceCostNoWaiting) {
    FakeChild& first = add({});
    add({});
    shutdown_.stopChildren();
    EXPECT_EQ(queue().slept(), 0);
    EXPECT_EQ(first.signals, Signals{SIGTERM});
}

TEST_F(ShutdownTest, ChildrenShareOneGraceAndOnlyTheStubbornOneIsKilledAfterIt) {
    FakeChild& stubborn = add({.ignoresSigterm = true});
    FakeChild& slow = add({.sigtermDelay = 1.0});
    const double start = queue().now();
    shutdown_.stopChildren();
    EXPECT_EQ(stubborn.signals, (Signals{SIGTERM, SIGKILL}));
    EXPECT_EQ(slow.signals, Signals{SIGTERM});
    // One grace for both: killed after 3 s, not 3 + 1.
    EXPECT_NEAR(queue().now() - start, 3.0, 1e-9);
    EXPECT_FALSE(stubborn.isRunning());
    EXPECT_TRUE(children_.tasks().empty());
}

TEST_F(ShutdownTest, BothChildrenHearSigtermBeforeAnyWaiting) {
    FakeChild& first = add({.ignoresSigterm = true});
    FakeChild& second = add({.ignoresSigterm = true});
    shutdown_.stopChildren();
    EXPECT_EQ(first.signals, (Signals{SIGTERM, SIGKILL}));
    EXPECT_EQ(second.signals, (Signals{SIGTERM, SIGKILL}));
    EXPECT_NEAR(queue().slept(), 3.0, 1e-9);
}

TEST_F(ShutdownTest, TheKillComesAtTheEndOfTheGraceNotAPollLater) {
    // Graces that are no whole number of polls: the last wait is cut to what is left.
    for (const double grace : {0.25, 0.01, 2.95}) {
        auto stubborn = std::make_shared<FakeChild>(queue(), platform::ChildSpec{},
                                                    FakeChildScript{.ignoresSigterm = true});
        std::string error;
        ASSERT_TRUE(stubborn->launch(error));
        const double start = queue().now();
        stopTasks({stubborn}, queue(), grace, kShutdownPollSeconds);
        EXPECT_NEAR(queue().now() - start, grace, 1e-9) << grace;
        EXPECT_EQ(stubborn->signals, (Signals{SIGTERM, SIGKILL})) << grace;
    }
}

TEST_F(ShutdownTest, ChildrenThatEndedOrNeverStartedGetNoSignal) {
    FakeChild& ended = add({.endsAfter = 0.015});
    FakeChild& neverStarted = add({.launchFails = true});
    queue().advance(0.1);
    shutdown_.stopChildren();
    EXPECT_TRUE(ended.signals.empty());
    EXPECT_TRUE(neverStarted.signals.empty());
    EXPECT_EQ(queue().slept(), 0);
}

TEST_F(ShutdownTest, TheSigtermWatchRunsTheQuitOnTheMainLoopAndGoesWithTheShutdown) {
    int quits = 0;
    {
        Shutdown shutdown(children_, fake_.queue, fake_.queue);
        EXPECT_FALSE(shutdown.watchesSigterm());
        shutdown.watchSigterm([&] { ++quits; });
        queue().sendSigterm();
        EXPECT_EQ(quits, 0);  // not inside the signal
        queue().drain();
        EXPECT_EQ(quits, 1);
    }
    queue().sendSigterm();
    queue().drain();
    EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace halvik
