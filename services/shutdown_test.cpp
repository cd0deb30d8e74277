// Stopping every child on the fake platform: the order of signals, the one shared grace period, the
// forced stop, and SIGTERM to the shell itself.
#include "services/shutdown.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <optional>

#include "app/app_delegate.h"
#include "tests/installed_shell.h"

namespace halvik {
namespace {

using testing::FakeChild;
using testing::FakeChildScript;
using testing::InstalledShell;
using Signals = std::vector<int>;

class Shutdown : public ::testing::Test {
  protected:
    // Launches a backend with `backend` as its script that answers at once, so that the tunnel proxy,
    // with `proxy` as its script, follows it into the list.
    AppDelegate& runWith(FakeChildScript backend, FakeChildScript proxy) {
        installed_.installProxy();
        installed_.fake.launcher.nextScript = backend;
        AppDelegate& shell = installed_.launch({{.ready = false}, {.ready = true}});
        queue().advance(0.01);
        installed_.fake.launcher.nextScript = proxy;
        queue().advance(0.01);
        EXPECT_EQ(shell.services().size(), 2u);
        return shell;
    }
    testing::FakeQueue& queue() { return installed_.fake.queue; }
    FakeChild& child(std::size_t i) { return *installed_.fake.launcher.prepared.at(i); }

    InstalledShell installed_;
};

TEST_F(Shutdown, WithNothingListedItReturnsAtOnceAndStillStopsTheTunnelTimer) {
    AppDelegate& shell = installed_.shell();
    installed_.installProxy();
    shell.startTunnel();
    shell.stopServices();  // the proxy is listed: stopped like any child
    ASSERT_FALSE(shell.tunnel().hasTimer());
    EXPECT_EQ(queue().liveTimers(), 0);

    const double sleptBefore = queue().slept();
    shell.stopServices();  // a second call finds nothing to do
    EXPECT_EQ(queue().slept(), sleptBefore);
    EXPECT_EQ(child(0).signals, Signals{SIGTERM});
}

TEST_F(Shutdown, ACooperativeChildEndsTheWaitAtTheNextCheckWithoutSigkill) {
    AppDelegate& shell = runWith({.sigtermDelay = 0.45}, {});
    shell.stopServices();
    EXPECT_EQ(child(0).signals, Signals{SIGTERM});
    EXPECT_EQ(child(1).signals, Signals{SIGTERM});
    EXPECT_NEAR(queue().slept(), 0.5, 1e-9);
    EXPECT_TRUE(shell.services().empty());
    EXPECT_FALSE(shell.tunnel().hasTimer());
}

TEST_F(Shutdown, ChildrenThatEndAtOnceCostNoWaiting) {
    AppDelegate& shell = runWith({}, {});
    shell.stopServices();
    EXPECT_EQ(queue().slept(), 0);
    EXPECT_EQ(child(0).signals, Signals{SIGTERM});
}

TEST_F(Shutdown, ChildrenShareOneGraceAndOnlyTheStubbornOneIsKilledAfterIt) {
    AppDelegate& shell = runWith({.ignoresSigterm = true}, {.sigtermDelay = 1.0});
    const double start = queue().now();
    shell.stopServices();
    EXPECT_EQ(child(0).signals, (Signals{SIGTERM, SIGKILL}));
    EXPECT_EQ(child(1).signals, Signals{SIGTERM});
    // One grace for both: killed after 3 s, not 3 + 1.
    EXPECT_NEAR(queue().now() - start, 3.0, 1e-9);
    EXPECT_FALSE(child(0).isRunning());
    EXPECT_TRUE(shell.services().empty());
}

TEST_F(Shutdown, BothChildrenHearSigtermBeforeAnyWaiting) {
    AppDelegate& shell = runWith({.ignoresSigterm = true}, {.ignoresSigterm = true});
    shell.stopServices();
    EXPECT_EQ(child(0).signals, (Signals{SIGTERM, SIGKILL}));
    EXPECT_EQ(child(1).signals, (Signals{SIGTERM, SIGKILL}));
    EXPECT_NEAR(queue().slept(), 3.0, 1e-9);
}

TEST_F(Shutdown, TheKillComesAtTheEndOfTheGraceNotAPollLater) {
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

TEST_F(Shutdown, ChildrenThatEndedOrNeverStartedGetNoSignal) {
    AppDelegate& shell = runWith({.endsAfter = 0.015}, {.launchFails = true});
    queue().advance(0.1);  // the backend has ended by now
    shell.stopServices();
    EXPECT_TRUE(child(0).signals.empty());
    EXPECT_TRUE(child(1).signals.empty());
    EXPECT_EQ(queue().slept(), 0);
}

TEST_F(Shutdown, SigtermToTheShellStopsEveryChildWritesTheSettingsAndExitsWithZero) {
    AppDelegate& shell = runWith({.ignoresSigterm = true}, {});
    installed_.fake.application.calls.clear();
    queue().sendSigterm();
    queue().drain();
    EXPECT_EQ(child(0).signals, (Signals{SIGTERM, SIGKILL}));
    EXPECT_EQ(child(1).signals, Signals{SIGTERM});
    EXPECT_TRUE(shell.services().empty());
    EXPECT_EQ(installed_.fake.desktop.settingsStore.flushes, 1);
    // Straight to the exit: no quit question, no will-terminate.
    EXPECT_EQ(installed_.fake.application.calls, std::vector<std::string>{"exit 0"});
}

TEST_F(Shutdown, SigtermBeforeAnyChildExitsAtOnce) {
    installed_.launch();  // the probe is still out
    queue().sendSigterm();
    queue().drain();
    EXPECT_EQ(installed_.fake.application.calls, std::vector<std::string>{"exit 0"});
    EXPECT_EQ(queue().slept(), 0);
    EXPECT_TRUE(installed_.fake.launcher.prepared.empty());
}

// The application object's own SIGTERM watch, there from the program's start: before the launch it ends
// the run at once; after it, it stops the children as the controller's watch does.
TEST_F(Shutdown, SigtermToTheApplicationObjectBeforeTheLaunchExitsWithZeroAndStartsNothing) {
    auto& application = installed_.fake.application;
    application.run(installed_.shell());
    application.sigterm();
    EXPECT_EQ(application.calls, (std::vector<std::string>{"run", "exit 0"}));
    EXPECT_FALSE(installed_.shell().hasWindow());
    EXPECT_TRUE(installed_.fake.launcher.prepared.empty());
}

TEST_F(Shutdown, SigtermToTheApplicationObjectAfterTheLaunchStopsEveryChildWritesTheSettingsAndExits) {
    auto& application = installed_.fake.application;
    installed_.installProxy();
    installed_.fake.launcher.nextScript = {.ignoresSigterm = true};
    installed_.fake.probe.answers = {{.ready = false}, {.ready = true}};
    application.run(installed_.shell());
    application.activate();
    queue().advance(0.01);
    installed_.fake.launcher.nextScript = {};  // the proxy's
    queue().advance(0.01);
    ASSERT_EQ(installed_.shell().services().size(), 2u);

    application.sigterm();
    EXPECT_EQ(child(0).signals, (Signals{SIGTERM, SIGKILL}));
    EXPECT_EQ(child(1).signals, Signals{SIGTERM});
    EXPECT_TRUE(installed_.shell().services().empty());
    EXPECT_EQ(installed_.fake.desktop.settingsStore.flushes, 1);
    EXPECT_EQ(application.calls, (std::vector<std::string>{"run", "hold", "exit 0"}));
}

TEST_F(Shutdown, AConfirmedQuitStopsTheChildrenBeforeTheProcessEnds) {
    AppDelegate& shell = runWith({.sigtermDelay = 0.2}, {});
    shell.applicationWillTerminate();
    EXPECT_EQ(child(0).signals, Signals{SIGTERM});
    EXPECT_TRUE(shell.services().empty());
    EXPECT_EQ(installed_.fake.desktop.settingsStore.flushes, 1);
}

TEST_F(Shutdown, TheWindowLeavesTheScreenBeforeAnyChildHearsSigterm) {
    enum class Way { ConfirmedQuit, SigtermToTheController, SigtermToTheApplication };
    for (const Way way : {Way::ConfirmedQuit, Way::SigtermToTheController, Way::SigtermToTheApplication}) {
        InstalledShell installed;
        auto& application = installed.fake.application;
        installed.fake.launcher.nextScript = {.ignoresSigterm = true};
        installed.fake.probe.answers = {{.ready = false}, {.ready = true}};
        application.run(installed.shell());
        application.activate();
        installed.fake.queue.advance(1);
        auto& window = *installed.fake.desktop.window;
        ASSERT_TRUE(window.shown);
        FakeChild& backend = *installed.fake.launcher.prepared.at(0);
        std::optional<bool> shownAtSigterm;
        backend.whenSignalled = [&](int signal) {
            if (signal == SIGTERM) {
                shownAtSigterm = window.shown;
            }
        };
        switch (way) {
            case Way::ConfirmedQuit:
                window.alertAnswers = {0};
                application.terminate();
                break;
            case Way::SigtermToTheController:
                installed.fake.queue.sendSigterm();
                installed.fake.queue.drain();
                break;
            case Way::SigtermToTheApplication:
                application.sigterm();
                break;
        }
        const int n = static_cast<int>(way);
        EXPECT_EQ(shownAtSigterm, std::optional<bool>(false)) << n;
        // Still only after the whole grace, and with status 0.
        EXPECT_EQ(backend.signals, (Signals{SIGTERM, SIGKILL})) << n;
        EXPECT_EQ(application.calls.back(), "exit 0") << n;
        EXPECT_EQ(installed.fake.desktop.settingsStore.flushes, 1) << n;
    }
}

TEST_F(Shutdown, ALostDisplayStopsEveryChildSaysSoInTheLogAndTouchesNoWindow) {
    AppDelegate& shell = runWith({.ignoresSigterm = true}, {});
    installed_.fake.application.run(shell);
    installed_.fake.application.calls.clear();
    const auto effectsBefore = installed_.fake.desktop.effects;
    installed_.fake.application.loseDisplay();
    EXPECT_EQ(child(0).signals, (Signals{SIGTERM, SIGKILL}));
    EXPECT_EQ(child(1).signals, Signals{SIGTERM});
    EXPECT_TRUE(shell.services().empty());
    EXPECT_FALSE(shell.tunnel().hasTimer());
    EXPECT_EQ(installed_.fake.desktop.settingsStore.flushes, 1);
    EXPECT_EQ(installed_.fake.desktop.effects, effectsBefore);
    EXPECT_TRUE(installed_.fake.desktop.window->alerts.empty()) << "no quit question on the way out";
    EXPECT_NE(testing::readFile(installed_.log())
                  .find("[app] the display connection was lost: stopping every child process\n"),
              std::string::npos)
        << testing::readFile(installed_.log());
    EXPECT_EQ(installed_.fake.application.calls, std::vector<std::string>{"exit 1"});
}

TEST_F(Shutdown, ALostDisplayWithNoChildRunningWritesNoLogLine) {
    installed_.fake.application.run(installed_.launch({{.ready = true}}));
    queue().advance(0.01);  // a server that already answered: nothing started, no log
    installed_.fake.application.loseDisplay();
    EXPECT_FALSE(std::filesystem::exists(installed_.log()));
    EXPECT_EQ(installed_.fake.desktop.settingsStore.flushes, 1);
}

}  // namespace
}  // namespace halvik
