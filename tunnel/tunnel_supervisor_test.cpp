#include "tunnel/tunnel_supervisor.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "services/child_process.h"
#include "tests/fake_platform.h"
#include "tests/test_support.h"
#include "tunnel/tunnel_key.h"

namespace halvik {
namespace {

namespace fs = std::filesystem;

class TunnelSupervisorTest : public ::testing::Test {
  protected:
    TunnelSupervisorTest() {
        fs::create_directories(config_.dataDir / "tsnet");
        fs::create_directories(bin());
        installProxy();
        makeSupervisor(bin());
    }

    fs::path bin() const { return temp_ / "bin"; }
    fs::path proxy() const { return bin() / "tsnet-proxy"; }
    fs::path marker(const std::string& name) const { return config_.dataDir / "tsnet" / name; }

    // Children are prepared as the hub prepares them, with the shell's standard setting.
    void makeSupervisor(std::optional<fs::path> executableDir) {
        supervisor_ = std::make_unique<TunnelSupervisor>(
            std::move(executableDir), config_.dataDir, fake_.queue, fake_.queue, services_,
            [this](const std::string& executable, const std::vector<std::string>& arguments) {
                return children_.prepare(executable, arguments);
            });
    }
    void installProxy() {
        testing::writeFile(proxy(), "#!/bin/sh\n");
        fs::permissions(proxy(), fs::perms::owner_all);
    }
    void writeKey(const std::string& content) { testing::writeFile(config_.dataDir / "keys.env", content); }
    void setMarker(const std::string& name, bool present) {
        if (present) {
            testing::writeFile(marker(name), "");
        } else {
            fs::remove(marker(name));
        }
    }

    // Runs the queue until just after tick `tick` of the timer (counted from the first start at t0_).
    void runTo(int tick) { fake_.queue.advance(t0_ + tick * kTunnelTickSeconds + 1 - fake_.queue.now()); }

    // The tick at which each proxy was launched.
    std::vector<int> launchTicks() const {
        std::vector<int> ticks;
        for (const auto& child : fake_.launcher.prepared) {
            ticks.push_back(static_cast<int>(std::lround((child->launchedAt - t0_) / kTunnelTickSeconds)));
        }
        return ticks;
    }
    std::shared_ptr<testing::FakeChild> child(std::size_t index) const {
        return fake_.launcher.prepared.at(index);
    }
    void expectOnlyServiceIs(const std::shared_ptr<testing::FakeChild>& task) const {
        ASSERT_EQ(services_.size(), 1u);
        EXPECT_EQ(services_[0], task);
        EXPECT_EQ(supervisor_->task(), task);
    }

    testing::TempDir temp_;
    testing::FakePlatform fake_;
    Config config_{8780, homeUrl(8780), temp_ / "data"};
    AppLog log_{config_.dataDir};
    Children children_{config_, fake_.launcher, log_};
    TunnelSupervisor::Tasks& services_ = children_.tasks();
    std::unique_ptr<TunnelSupervisor> supervisor_;
    const double t0_ = fake_.queue.now();
};

TEST_F(TunnelSupervisorTest, LaunchesNothingUntilStartedWhateverTheDataFolderHolds) {
    // The proxy follows the backend: a key and a saved session alone start nothing, however long the loop
    // runs, and a quit before the backend answered finds nothing to stop.
    writeKey("TS_AUTHKEY=k\n");
    setMarker("tailscaled.state", true);
    fake_.queue.advance(30 * kTunnelTickSeconds);
    supervisor_->stop();
    fake_.queue.advance(30 * kTunnelTickSeconds);
    EXPECT_TRUE(fake_.launcher.prepared.empty());
    EXPECT_EQ(fake_.queue.liveTimers(), 0);
    EXPECT_EQ(fake_.queue.pending(), 0u);
    EXPECT_TRUE(services_.empty());
}

TEST_F(TunnelSupervisorTest, StartsTheProxyBesideTheExecutableWithOnlyTheDataDirectory) {
    writeKey("export TS_AUTHKEY='tskey-secret-1'\n");
    supervisor_->start();

    ASSERT_EQ(fake_.launcher.prepared.size(), 1u);
    const auto& spec = child(0)->spec();
    EXPECT_TRUE(child(0)->launched());
    EXPECT_EQ(spec.executable, proxy().string());
    EXPECT_EQ(spec.arguments, std::vector<std::string>{config_.dataDir.string()});
    EXPECT_EQ(spec.workingDirectory, config_.dataDir.string());
    for (const auto& [name, value] : spec.environment) {
        EXPECT_EQ((name + "=" + value).find("tskey-secret-1"), std::string::npos) << name;
    }
    expectOnlyServiceIs(child(0));
    EXPECT_TRUE(supervisor_->hasTimer());
    EXPECT_EQ(fake_.queue.liveTimers(), 1);
    EXPECT_EQ(supervisor_->lastKey(), hashKey("tskey-secret-1"));
    EXPECT_TRUE(supervisor_->launchWanted());
    EXPECT_FALSE(supervisor_->counted());
}

struct BackoffCase {
    const char* name;
    testing::FakeChildScript script;
    std::function<double(int)> jitter;  // seconds each tick comes late (negative: early)
    bool staleMarker = false;           // tsnet/url left behind by an earlier proxy
};
void PrintTo(const BackoffCase& c, std::ostream* os) {
    *os << c.name;
}

class TunnelBackoff : public TunnelSupervisorTest, public ::testing::WithParamInterface<BackoffCase> {};

TEST_P(TunnelBackoff, WaitsDoubleUpToTheCapWhileTheProxyKeepsEndingBeforeItIsUp) {
    const auto jitter = GetParam().jitter ? GetParam().jitter : [](int) { return 0.0; };
    fake_.queue.setTickJitter(jitter);
    fake_.launcher.nextScript = GetParam().script;
    writeKey("TS_AUTHKEY=k\n");
    setMarker("url", GetParam().staleMarker);
    supervisor_->start();
    fake_.queue.advance(1000);

    // Each end is noticed one tick after its start; then waits of 1, 2, 4, 8, 16, 30, 30 ticks.
    const std::vector<int> expected = {0, 2, 5, 10, 19, 36, 67, 98};
    ASSERT_EQ(launchTicks(), expected);
    for (std::size_t i = 1; i < expected.size(); ++i) {
        // Started in that tick, not merely near it.
        EXPECT_DOUBLE_EQ(child(i)->launchedAt, t0_ + expected[i] * kTunnelTickSeconds + jitter(expected[i]));
    }
    EXPECT_EQ(supervisor_->delay(), kTunnelBackoffCapSeconds);
    expectOnlyServiceIs(child(expected.size() - 1));
    EXPECT_EQ(fake_.queue.liveTimers(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TunnelBackoff,
    ::testing::Values(BackoffCase{"EndsAfterOneSecond", {.endsAfter = 1}, nullptr},
                      BackoffCase{"LaunchFails", {.launchFails = true}, nullptr},
                      // Ticks a little early and a little late, with no pattern a wait could line up with.
                      BackoffCase{"TicksEarlyAndLate",
                                  {.endsAfter = 1},
                                  [](int tick) { return ((tick * 7) % 11 - 5) * 0.09; }},
                      // Not "up": the proxy that left it is gone.
                      BackoffCase{"AStaleUpMarker", {.endsAfter = 1}, nullptr, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TunnelSupervisorTest, AnEndAfterComingUpRestartsInTheSameTickAndResetsTheBackoff) {
    fake_.launcher.nextScript.endsAfter = 1;
    writeKey("TS_AUTHKEY=k\n");
    supervisor_->start();
    runTo(2);  // one failure counted: the next costs 20 s
    EXPECT_EQ(supervisor_->delay(), 20);

    setMarker("url", true);  // the running proxy came up
    fake_.launcher.nextScript.atLaunch = [this] { setMarker("url", true); };
    runTo(4);  // while proxies come up, every end is followed by a start in the same tick
    EXPECT_EQ(supervisor_->delay(), kTunnelBackoffStartSeconds);
    fake_.launcher.nextScript.atLaunch = nullptr;
    setMarker("url", false);
    runTo(6);  // the next failure waits 10 s again

    EXPECT_EQ(launchTicks(), (std::vector<int>{0, 2, 3, 4, 6}));
    EXPECT_DOUBLE_EQ(child(2)->launchedAt, t0_ + 30);
    expectOnlyServiceIs(child(4));
}

struct KeyChangeCase {
    const char* name;
    testing::FakeChildScript script;
    std::vector<int> signals;
    double wait;  // from SIGTERM to the new start
    bool oldEnds = true;
};
void PrintTo(const KeyChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class TunnelKeyChange : public TunnelSupervisorTest, public ::testing::WithParamInterface<KeyChangeCase> {};

TEST_P(TunnelKeyChange, BeforeComingUpReplacesTheRunningProxyAtOnce) {
    fake_.launcher.nextScript.endsAfter = 1;
    writeKey("TS_AUTHKEY=first\n");
    supervisor_->start();
    fake_.launcher.nextScript = GetParam().script;
    runTo(2);  // the first proxy failed once; the second runs
    ASSERT_EQ(fake_.launcher.prepared.size(), 2u);
    EXPECT_EQ(supervisor_->delay(), 20);

    writeKey("TS_AUTHKEY=second\n");
    fake_.queue.advance(t0_ + 30 + kTunnelGraceSeconds + kTunnelKillWaitSeconds + 0.5 - fake_.queue.now());

    ASSERT_EQ(fake_.launcher.prepared.size(), 3u);
    EXPECT_EQ(child(1)->signals, GetParam().signals);
    EXPECT_EQ(child(1)->isRunning(), !GetParam().oldEnds);
    // Not before the old proxy has ended (or been given up on), and at most a look later.
    EXPECT_GE(child(2)->launchedAt, t0_ + 30 + GetParam().wait - 1e-6);
    EXPECT_LE(child(2)->launchedAt, t0_ + 30 + GetParam().wait + kTunnelPollSeconds + 1e-6);
    EXPECT_EQ(fake_.queue.slept(), 0) << "the main thread waited in a sleep";
    EXPECT_EQ(supervisor_->delay(), kTunnelBackoffStartSeconds);
    EXPECT_EQ(supervisor_->nextAt(), TunnelSupervisor::kDistantPast);
    EXPECT_EQ(supervisor_->lastKey(), hashKey("second"));
    expectOnlyServiceIs(child(2));

    runTo(6);  // the new proxy is left alone
    EXPECT_EQ(fake_.launcher.prepared.size(), 3u);
    EXPECT_TRUE(child(2)->signals.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TunnelKeyChange,
    ::testing::Values(
        KeyChangeCase{"EndsAtOnce", {}, {SIGTERM}, 0},
        KeyChangeCase{"EndsTwoSecondsAfterSigterm", {.sigtermDelay = 2}, {SIGTERM}, 2},
        KeyChangeCase{"IgnoresSigterm", {.ignoresSigterm = true}, {SIGTERM, SIGKILL}, kTunnelGraceSeconds},
        KeyChangeCase{"EndsASecondAfterSigkill",
                      {.ignoresSigterm = true, .sigkillDelay = 1},
                      {SIGTERM, SIGKILL},
                      kTunnelGraceSeconds + 1},
        // Stuck in the kernel: given up on once the wait after SIGKILL is over.
        KeyChangeCase{"OutlivesSigkill",
                      {.ignoresSigterm = true, .sigkillDelay = 1e9},
                      {SIGTERM, SIGKILL},
                      kTunnelGraceSeconds + kTunnelKillWaitSeconds,
                      false}),
    [](const auto& info) { return std::string(info.param.name); });

class TunnelReplacement : public TunnelSupervisorTest {
  protected:
    // A proxy that ignores SIGTERM runs, and a new key has just made the tick at 10 s ask it to end.
    TunnelReplacement() {
        fake_.launcher.nextScript.ignoresSigterm = true;
        writeKey("TS_AUTHKEY=first\n");
        supervisor_->start();
        writeKey("TS_AUTHKEY=second\n");
        fake_.queue.advance(kTunnelTickSeconds + 0.05);
    }
};

TEST_F(TunnelReplacement, LetsTheLoopRunAndIgnoresTicksUntilTheOldProxyIsKilled) {
    ASSERT_TRUE(supervisor_->replacing());
    EXPECT_EQ(fake_.launcher.prepared.size(), 1u);
    EXPECT_EQ(child(0)->signals, std::vector<int>{SIGTERM});
    bool ran = false;
    fake_.queue.post([&] { ran = true; });
    fake_.queue.advance(0.01);
    EXPECT_TRUE(ran);

    supervisor_->tick();  // a tick that comes meanwhile
    fake_.queue.advance(2);
    supervisor_->tick();
    EXPECT_EQ(child(0)->signals, std::vector<int>{SIGTERM});
    EXPECT_EQ(fake_.launcher.prepared.size(), 1u);

    fake_.queue.advance(kTunnelGraceSeconds);
    ASSERT_EQ(fake_.launcher.prepared.size(), 2u);
    EXPECT_EQ(child(0)->signals, (std::vector<int>{SIGTERM, SIGKILL}));
    // SIGKILL at the end of the grace, the new proxy right after it.
    EXPECT_DOUBLE_EQ(child(1)->launchedAt, t0_ + kTunnelTickSeconds + kTunnelGraceSeconds);
    EXPECT_FALSE(supervisor_->replacing());
    EXPECT_EQ(fake_.queue.slept(), 0);
    expectOnlyServiceIs(child(1));
}

TEST_F(TunnelReplacement, AStopDuringItStartsNoNewProxyAndLeavesTheOldOneToTheCaller) {
    fake_.queue.advance(1);
    supervisor_->stop();
    EXPECT_FALSE(supervisor_->replacing());
    EXPECT_FALSE(supervisor_->hasTimer());
    fake_.queue.advance(60);
    EXPECT_EQ(fake_.launcher.prepared.size(), 1u);
    EXPECT_EQ(child(0)->signals, std::vector<int>{SIGTERM});
    expectOnlyServiceIs(child(0));
}

TEST_F(TunnelReplacement, GoesWithItsSupervisor) {
    supervisor_.reset();
    fake_.queue.advance(60);  // under AddressSanitizer, a look that outlived it would fail here
    EXPECT_EQ(fake_.launcher.prepared.size(), 1u);
}

TEST_F(TunnelSupervisorTest, AKeyChangeAfterComingUpWaitsForTheProxyToEnd) {
    fake_.launcher.nextScript.endsAfter = 25;
    writeKey("TS_AUTHKEY=first\n");
    supervisor_->start();
    setMarker("url", true);
    writeKey("TS_AUTHKEY=second\n");
    runTo(2);
    EXPECT_TRUE(child(0)->signals.empty());
    EXPECT_EQ(fake_.launcher.prepared.size(), 1u);

    // Ended at 25 s and noticed without the marker: a failure, but the changed key restarts regardless.
    setMarker("url", false);
    runTo(3);
    EXPECT_EQ(launchTicks(), (std::vector<int>{0, 3}));
    EXPECT_EQ(supervisor_->delay(), kTunnelBackoffStartSeconds);
    EXPECT_EQ(supervisor_->lastKey(), hashKey("second"));
}

TEST_F(TunnelSupervisorTest, AStaleUpMarkerIsRemovedAtTheStartAndHoldsBackNoKeyChange) {
    setMarker("url", true);
    writeKey("TS_AUTHKEY=first\n");
    supervisor_->start();
    EXPECT_FALSE(fs::exists(marker("url")));

    writeKey("TS_AUTHKEY=second\n");
    runTo(1);
    EXPECT_EQ(launchTicks(), (std::vector<int>{0, 1}));
    EXPECT_EQ(child(0)->signals, std::vector<int>{SIGTERM});
}

TEST_F(TunnelSupervisorTest, TheUpMarkerGoesWhenTheEndIsSeenEvenWithNoRestart) {
    fake_.launcher.nextScript = {.endsAfter = 5, .atLaunch = [this] { setMarker("url", true); }};
    supervisor_->start();  // neither key nor saved state: not wanted, and never restarted
    runTo(1);
    EXPECT_TRUE(supervisor_->counted());
    EXPECT_FALSE(fs::exists(marker("url")));
    EXPECT_EQ(fake_.launcher.prepared.size(), 1u);
}

TEST_F(TunnelSupervisorTest, RemovingTheKeyStopsNothingAndPuttingItBackIsNoChange) {
    fake_.launcher.nextScript.endsAfter = 35;
    writeKey("TS_AUTHKEY=tskey-1\n");
    supervisor_->start();
    fs::remove(config_.dataDir / "keys.env");
    runTo(1);
    writeKey("TS_AUTHKEY=\n");
    runTo(2);
    writeKey("export TS_AUTHKEY = \"tskey-1\"\n");
    runTo(3);
    EXPECT_TRUE(child(0)->signals.empty());
    EXPECT_EQ(fake_.launcher.prepared.size(), 1u);

    // Ends at 35 s with neither key nor state: the end costs back-off, but nothing is wanted.
    fs::remove(config_.dataDir / "keys.env");
    runTo(6);
    EXPECT_EQ(fake_.launcher.prepared.size(), 1u);
    EXPECT_EQ(supervisor_->delay(), 20);
    setMarker("tailscaled.state", true);
    runTo(7);
    EXPECT_EQ(launchTicks(), (std::vector<int>{0, 7}));
    EXPECT_TRUE(supervisor_->launchWanted());
    EXPECT_EQ(supervisor_->lastKey(), "");
}

class TunnelUnwanted : public TunnelSupervisorTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TunnelUnwanted, StartsOnceThenWaitsForAKeyOrASavedState) {
    const bool key = GetParam();
    fake_.launcher.nextScript.endsAfter = 1;
    supervisor_->start();
    EXPECT_FALSE(supervisor_->launchWanted());
    EXPECT_EQ(supervisor_->lastKey(), "");
    runTo(5);
    EXPECT_EQ(fake_.launcher.prepared.size(), 1u);
    EXPECT_TRUE(supervisor_->counted());
    EXPECT_EQ(supervisor_->delay(), kTunnelBackoffStartSeconds);  // an unwanted end costs nothing

    if (key) {
        writeKey("TS_AUTHKEY=k\n");
    } else {
        setMarker("tailscaled.state", true);
    }
    runTo(6);
    EXPECT_EQ(launchTicks(), (std::vector<int>{0, 6}));
    EXPECT_TRUE(supervisor_->launchWanted());
}

INSTANTIATE_TEST_SUITE_P(KeyOrState, TunnelUnwanted, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "KeyAdded" : "StateAppears"; });

struct MissingProxyCase {
    const char* name;
    std::function<void(const fs::path& proxy)> arrange;
    bool knowsItsExecutable = true;
};
void PrintTo(const MissingProxyCase& c, std::ostream* os) {
    *os << c.name;
}

class TunnelMissingProxy : public TunnelSupervisorTest,
                           public ::testing::WithParamInterface<MissingProxyCase> {};

TEST_P(TunnelMissingProxy, StartsNothingAndTouchesNothing) {
    fs::remove(proxy());
    GetParam().arrange(proxy());
    if (!GetParam().knowsItsExecutable) {
        makeSupervisor(std::nullopt);
    }
    writeKey("TS_AUTHKEY=k\n");
    supervisor_->start();
    fake_.queue.advance(60);

    EXPECT_TRUE(fake_.launcher.prepared.empty());
    EXPECT_FALSE(supervisor_->hasTimer());
    EXPECT_EQ(fake_.queue.liveTimers(), 0);
    EXPECT_EQ(supervisor_->task(), nullptr);
    EXPECT_TRUE(services_.empty());
    EXPECT_EQ(supervisor_->lastKey(), "");
    EXPECT_FALSE(supervisor_->launchWanted());
    EXPECT_TRUE(supervisor_->counted());
    EXPECT_EQ(supervisor_->delay(), kTunnelBackoffStartSeconds);
    EXPECT_EQ(supervisor_->nextAt(), TunnelSupervisor::kDistantPast);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TunnelMissingProxy,
    ::testing::Values(MissingProxyCase{"NoFile", [](const fs::path&) {}},
                      MissingProxyCase{"NotExecutable",
                                       [](const fs::path& p) {
                                           testing::writeFile(p, "#!/bin/sh\n");
                                           fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
                                       }},
                      MissingProxyCase{"ADirectory", [](const fs::path& p) { fs::create_directory(p); }},
                      MissingProxyCase{"ExecutableFolderUnknown", [](const fs::path&) {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TunnelSupervisorTest, KeepsOneTimerAndOneTaskAndSkipsStartsWhileTheProxyIsGone) {
    fake_.launcher.nextScript.endsAfter = 1;
    writeKey("TS_AUTHKEY=k\n");
    supervisor_->start();
    fake_.queue.advance(2);  // the first proxy has ended
    supervisor_->start();
    EXPECT_EQ(fake_.queue.liveTimers(), 1);
    expectOnlyServiceIs(child(1));

    fs::remove(proxy());
    runTo(3);  // counted at tick 1; the start due at tick 2 finds no proxy
    EXPECT_EQ(fake_.launcher.prepared.size(), 2u);
    EXPECT_TRUE(supervisor_->counted());
    EXPECT_EQ(supervisor_->delay(), 20);
    expectOnlyServiceIs(child(1));

    installProxy();
    runTo(4);
    EXPECT_EQ(launchTicks(), (std::vector<int>{0, 0, 4}));
    expectOnlyServiceIs(child(2));

    supervisor_.reset();  // its timer goes with it: no later tick reaches it
    EXPECT_EQ(fake_.queue.liveTimers(), 0);
    fake_.queue.advance(60);
}

}  // namespace
}  // namespace halvik
