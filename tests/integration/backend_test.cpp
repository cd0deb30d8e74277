// The backend start, readiness wait and shutdown with real processes: the fixture backend
// (tests/fixtures/backend.sh, its mode in HALVIK_BACKEND_MODE) as launcher.sh, the fork-and-exec launcher,
// the libsoup probe and the GLib main loop, in a temporary data directory. The window is the fake one.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "app/app_delegate.h"
#include "platform/gtk/runtime/glib_loop.h"
#include "platform/gtk/runtime/password_user_names.h"
#include "platform/gtk/runtime/soup_probe.h"
#include "platform/gtk/runtime/spawned_child.h"
#include "platform/kernel_port_owners.h"
#include "tests/fake_platform.h"
#include "tests/loopback_server.h"
#include "tests/test_support.h"
#include "ui/status_page.h"

namespace halvik {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::waitUntil;

// The real probe, with the start and end of every request noted. A probe still out when its test ends
// answers during a later one: the record it writes to is shared with it.
class TimedProbe final : public platform::HttpProbe {
  public:
    struct Span {
        double start = 0;
        double end = -1;
    };
    void get(const std::string& url, double timeoutSeconds, std::function<void(bool)> done) override {
        const std::size_t index = spans_->size();
        spans_->push_back({platform::GLibClock().now()});
        real_.get(url, timeoutSeconds, [spans = spans_, index, done = std::move(done)](bool ready) {
            (*spans)[index].end = platform::GLibClock().now();
            done(ready);
        });
    }
    bool answersNow(const std::string& url, double timeoutSeconds) override {
        return real_.answersNow(url, timeoutSeconds);
    }
    const std::vector<Span>& spans() const { return *spans_; }

  private:
    std::shared_ptr<std::vector<Span>> spans_ = std::make_shared<std::vector<Span>>();
    platform::SoupProbe real_;
};

class RealBackendTest : public ::testing::Test {
  protected:
    RealBackendTest()
        : platform_{fake_.application, clock_, queue_, launcher_, probe_, fake_.desktop, ports_, users_} {
        fs::create_directories(resources());
        fs::copy_file(testing::fixture("backend.sh"), resources() / "launcher.sh");
        fs::permissions(resources() / "launcher.sh", fs::perms::owner_all);
    }
    ~RealBackendTest() override {
        if (delegate_) {
            delegate_->applicationWillTerminate();
        }
    }

    fs::path resources() const { return temp_ / "share" / "halvik-crm"; }
    fs::path dataDir() const { return temp_ / "data"; }
    std::string log() const { return readFile(dataDir() / "app.log"); }

    AppDelegate& launch(const std::string& mode) {
        mode_.emplace("HALVIK_BACKEND_MODE", mode);
        delegate_ =
            std::make_unique<AppDelegate>(config_, Installation{resources(), std::nullopt}, platform_);
        delegate_->applicationDidFinishLaunching();
        return *delegate_;
    }
    bool homeShown() const { return !fake_.desktop.webView->uriLoads.empty(); }
    bool notReadyShown() const {
        return fake_.desktop.webView->htmlLoads.back().find("CRM не запустилась") != std::string::npos;
    }
    pid_t backendPid() const { return delegate_->services().at(0)->processId(); }
    static bool processGone(pid_t pid) { return ::kill(pid, 0) != 0; }

    testing::TempDir temp_;
    testing::FakePlatform fake_;
    platform::GLibClock clock_;
    platform::GLibMainQueue queue_;
    platform::SpawningLauncher launcher_;
    TimedProbe probe_;
    platform::KernelPortOwners ports_;
    platform::PasswordUserNames users_;
    platform::Platform platform_;
    const int port_ = testing::LoopbackServer::closedPort();
    Config config_{port_, homeUrl(port_), temp_ / "data"};
    std::optional<testing::ScopedEnv> mode_;
    std::unique_ptr<AppDelegate> delegate_;
};

TEST_F(RealBackendTest, ASlowStarterIsWaitedForAndItsHomePageLoaded) {
    AppDelegate& shell = launch("slow 1.5");
    ASSERT_TRUE(waitUntil([&] { return homeShown(); }, 20)) << log();
    EXPECT_EQ(fake_.desktop.webView->uriLoads, std::vector<std::string>{config_.home});
    EXPECT_GE(probe_.spans().size(), 4u);  // the launch's, then retries until the server listened
    ASSERT_EQ(shell.services().size(), 1u);
    EXPECT_TRUE(shell.services()[0]->isRunning());
    // The shell's line comes first: the backend's output follows it in the same file.
    const std::string text = log();
    const auto started =
        text.find("[app] backend started (pid " + std::to_string(backendPid()) + "): /bin/bash ");
    const auto backendLine = text.find("fixture backend: mode slow 1.5, pid " + std::to_string(backendPid()));
    ASSERT_NE(started, std::string::npos) << text;
    ASSERT_NE(backendLine, std::string::npos) << text;
    EXPECT_LT(started, backendLine) << text;
    EXPECT_NE(text.find("[app] backend answers at " + config_.home), std::string::npos) << text;
}

TEST_F(RealBackendTest, AnErrorStatusCountsAsReady) {
    launch("status 500");
    ASSERT_TRUE(waitUntil([&] { return homeShown(); }, 20)) << log();
    EXPECT_NE(readFile(dataDir() / "requests.log").find("GET / "), std::string::npos);
}

TEST_F(RealBackendTest, ABackendThatExitsEndsTheWaitAtTheNextFailedProbe) {
    launch("exit");
    ASSERT_TRUE(waitUntil([&] { return notReadyShown(); }, 20)) << log();
    // Well before the 201 probes and 60 s of pauses a living backend would get.
    EXPECT_LT(probe_.spans().size(), 20u);
    EXPECT_FALSE(homeShown());
    EXPECT_NE(log().find("[app] backend ended before it answered"), std::string::npos) << log();
}

TEST_F(RealBackendTest, AListenerThatNeverAnswersMakesEachProbeRunIntoItsLimit) {
    launch("silent");
    // Probes before the listener is up are refused at once; the ones after it find it and wait.
    ASSERT_TRUE(waitUntil([&] { return log().find("listening") != std::string::npos; }, 20)) << log();
    const std::size_t first = probe_.spans().size();
    ASSERT_TRUE(waitUntil([&] { return probe_.spans().size() >= first + 3; }, 20)) << log();
    const auto& spans = probe_.spans();
    for (std::size_t i = first; i + 1 < spans.size(); ++i) {
        EXPECT_GE(spans[i].end - spans[i].start, 0.95) << i;
        EXPECT_GE(spans[i + 1].start - spans[i].end, 0.29) << i;
    }
    EXPECT_FALSE(homeShown());
    EXPECT_FALSE(notReadyShown());
}

TEST_F(RealBackendTest, StoppingABackendThatIgnoresSigtermKillsItAfterTheGrace) {
    AppDelegate& shell = launch("ignore-term");
    ASSERT_TRUE(waitUntil([&] { return homeShown(); }, 20)) << log();
    const pid_t pid = backendPid();
    const double start = clock_.now();
    shell.applicationWillTerminate();
    const double took = clock_.now() - start;
    EXPECT_GE(took, 3.0);
    EXPECT_LT(took, 4.0);  // 3 s of grace and one poll, with room for a loaded machine
    EXPECT_TRUE(waitUntil([&] { return processGone(pid); }, 5));
    EXPECT_TRUE(shell.services().empty());
}

TEST_F(RealBackendTest, StoppingACooperativeBackendTakesNoGrace) {
    AppDelegate& shell = launch("ready");
    ASSERT_TRUE(waitUntil([&] { return homeShown(); }, 20)) << log();
    const pid_t pid = backendPid();
    const double start = clock_.now();
    shell.applicationWillTerminate();
    EXPECT_LT(clock_.now() - start, 1.0);  // ended at one of the first polls, far from the 3 s grace
    // Reaped by its child watch once the main loop runs again.
    EXPECT_TRUE(waitUntil([&] { return processGone(pid); }, 5));
}

}  // namespace
}  // namespace halvik
