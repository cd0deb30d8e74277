// The backend part on the fake platform, without the hub: its start and readiness wait, its end and the
// start again for Reload, and the one check of whose server holds the port.
#include "services/backend.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <deque>
#include <utility>

#include "tests/fake_platform.h"
#include "tests/test_support.h"

namespace halvik {
namespace {

using platform::PortHolder;

class RecordingBackendListener final : public BackendListener {
  public:
    void backendAnswers() override { ++answers; }
    void backendFirstAnswered() override { ++firstAnswers; }
    void backendStatus(const Status& status) override { statuses.push_back(status); }
    std::vector<StatusKind> kinds() const {
        std::vector<StatusKind> result;
        for (const auto& status : statuses) {
            result.push_back(status.kind);
        }
        return result;
    }
    int answers = 0;
    int firstAnswers = 0;
    std::vector<Status> statuses;
};

PortHolder foundFor(uid_t uid) {
    return {.kind = PortHolder::Kind::Found, .uid = uid};
}

class BackendTest : public ::testing::Test {
  protected:
    BackendTest() {
        std::filesystem::create_directories(resources());
        testing::writeFile(resources() / "launcher.sh", "#!/bin/bash\n");
        std::filesystem::permissions(resources() / "launcher.sh", std::filesystem::perms::owner_all);
    }
    std::filesystem::path resources() const { return temp_ / "share"; }
    Backend& backend(std::optional<std::filesystem::path> resourceDir) {
        backend_ = std::make_unique<Backend>(config_, std::move(resourceDir), fake_.platform, log_, children_,
                                             listener_);
        return *backend_;
    }
    Backend& launched(std::initializer_list<testing::FakeProbe::Answer> answers) {
        fake_.probe.answers = answers;
        Backend& started = backend(resources());
        started.launch();
        fake_.queue.advance(1);
        return started;
    }
    std::string log() const { return testing::readFile(config_.dataDir / "app.log"); }

    testing::TempDir temp_;
    testing::FakePlatform fake_;
    Config config_{8780, homeUrl(8780), temp_ / "data"};
    AppLog log_{config_.dataDir};
    Children children_{config_, fake_.launcher, log_};
    RecordingBackendListener listener_;
    std::unique_ptr<Backend> backend_;
};

TEST(PortHolderAcceptable, OnlyThisUsersListenerAndNothingBeforeAnAnswer) {
    const uid_t self = 1000;
    struct Case {
        PortHolder holder;
        bool answered;
        bool acceptable;
    };
    const Case cases[] = {
        {foundFor(self), false, true},
        {foundFor(self), true, true},
        {foundFor(65534), false, false},
        {foundFor(0), true, false},
        {{.kind = PortHolder::Kind::None}, false, true},  // the load fails by itself
        {{.kind = PortHolder::Kind::None}, true, false},  // something answered from a socket not listed
        {{.kind = PortHolder::Kind::Unknown, .reason = "unreadable"}, false, false},
        {{.kind = PortHolder::Kind::Unknown, .reason = "unreadable"}, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(portHolderAcceptable(c.holder, self, c.answered), c.acceptable)
            << static_cast<int>(c.holder.kind) << " uid " << c.holder.uid << " answered " << c.answered;
    }
}

TEST_F(BackendTest, NothingAnsweringStartsTheBackendThatReportsItsFirstAnswerOnce) {
    Backend& started = launched({{.ready = false}, {.ready = false}, {.ready = true}});
    ASSERT_EQ(children_.tasks().size(), 1u);
    EXPECT_EQ(started.task(), children_.tasks()[0]);
    EXPECT_EQ(fake_.launcher.prepared.at(0)->spec().arguments,
              std::vector<std::string>{(resources() / "launcher.sh").string()});
    EXPECT_EQ(started.phase(), Backend::Phase::Answering);
    EXPECT_EQ(listener_.answers, 1);
    EXPECT_EQ(listener_.firstAnswers, 1);
    EXPECT_TRUE(listener_.statuses.empty());
    EXPECT_NE(log().find("[app] backend answers at http://127.0.0.1:8780/\n"), std::string::npos) << log();
}

TEST_F(BackendTest, AServerThatAlreadyAnswersIsShownAndNothingStarts) {
    Backend& started = launched({{.ready = true}});
    EXPECT_EQ(listener_.answers, 1);
    EXPECT_EQ(listener_.firstAnswers, 0);  // not the shell's: no tunnel follows it
    EXPECT_TRUE(fake_.launcher.prepared.empty());
    EXPECT_EQ(started.task(), nullptr);
    EXPECT_FALSE(log_.isOpen());
}

TEST_F(BackendTest, AMissingLauncherOrAnUnusablePortIsReportedWithoutAProbe) {
    backend(std::nullopt).launch();
    config_.port = 0;
    backend(resources()).launch();
    EXPECT_EQ(listener_.kinds(), (std::vector<StatusKind>{StatusKind::Damaged, StatusKind::UnusablePort}));
    EXPECT_TRUE(fake_.probe.urls.empty());
}

TEST_F(BackendTest, AStartThatFailsOrNeverAnswersIsReportedWithItsReason) {
    fake_.launcher.nextScript = {.launchFails = true, .launchError = "Permission denied"};
    Backend& failed = launched({{.ready = false}});
    ASSERT_EQ(listener_.statuses.size(), 1u);
    EXPECT_EQ(listener_.statuses[0].kind, StatusKind::StartFailed);
    EXPECT_EQ(listener_.statuses[0].detail, "Permission denied");
    EXPECT_EQ(failed.phase(), Backend::Phase::Idle);

    listener_.statuses.clear();
    fake_.launcher.nextScript = {.endsAfter = 0.5};
    launched({{.ready = false}});
    fake_.queue.advance(10);
    EXPECT_EQ(listener_.kinds(), std::vector<StatusKind>{StatusKind::DidNotStart});
    EXPECT_NE(log().find("[app] backend ended before it answered"), std::string::npos) << log();
}

TEST_F(BackendTest, AnEndAfterTheAnswerIsNotRespondingAndReloadStartsItAgainOnce) {
    Backend& started = launched({{.ready = false}, {.ready = true}});
    fake_.launcher.prepared.at(0)->end({.bySignal = true, .code = SIGKILL});
    fake_.queue.advance(0.01);
    EXPECT_EQ(listener_.kinds(), std::vector<StatusKind>{StatusKind::NotResponding});
    EXPECT_NE(log().find("[app] backend ended by itself (pid 4242): signal 9 (SIGKILL)\n"),
              std::string::npos);

    fake_.probe.answers = {{.ready = false, .seconds = 0.5}, {.ready = true}};
    EXPECT_TRUE(started.startsForReload());
    EXPECT_EQ(started.phase(), Backend::Phase::Starting);
    EXPECT_TRUE(started.startsForReload());  // a second Reload waits for the start under way
    fake_.queue.advance(5);
    EXPECT_EQ(fake_.launcher.prepared.size(), 2u);
    ASSERT_EQ(children_.tasks().size(), 1u);  // in place of the ended one
    EXPECT_EQ(children_.tasks()[0], fake_.launcher.prepared[1]);
    EXPECT_EQ(listener_.answers, 2);
    EXPECT_EQ(listener_.firstAnswers, 1);
    EXPECT_FALSE(started.startsForReload());  // running: Reload is the page's
}

TEST_F(BackendTest, TheOneCheckBeforeALoadRefusesAnyOtherHolderAndSaysWhy) {
    Backend& checked = backend(resources());
    struct Case {
        PortHolder holder;
        bool shown;
        std::optional<Status> status;
        const char* line;
    };
    const Case cases[] = {
        {foundFor(::geteuid()), true, std::nullopt, nullptr},
        {{.kind = PortHolder::Kind::None}, true, std::nullopt, nullptr},
        {foundFor(::geteuid() + 1), false, Status{StatusKind::PortHeldByOtherUser, "nobody"},
         "port 8780 is held by another user's program (nobody, uid "},
        {foundFor(::geteuid() + 2), false,
         Status{StatusKind::PortHeldByOtherUser, "uid " + std::to_string(::geteuid() + 2)}, "): not shown"},
        {{.kind = PortHolder::Kind::Unknown, .reason = "no /proc"},
         false,
         Status{StatusKind::PortOwnerUnknown},
         "the owner of the server answering on port 8780 cannot be told (no /proc): not shown"},
    };
    for (const Case& c : cases) {
        listener_.statuses.clear();
        fake_.ports.holder = c.holder;
        EXPECT_EQ(checked.serverMayBeShown(), c.shown);
        fake_.queue.drain();  // the name's look-up answers
        ASSERT_EQ(listener_.statuses.size(), c.status ? 1u : 0u);
        if (c.status) {
            EXPECT_EQ(listener_.statuses[0].kind, c.status->kind);
            EXPECT_EQ(listener_.statuses[0].detail, c.status->detail);
            EXPECT_NE(log().find(c.line), std::string::npos) << log();
        }
    }
    EXPECT_TRUE(fake_.probe.urls.empty());  // a look at the kernel's tables, no request
}

TEST_F(BackendTest, AnotherUsersListenerAtTheLaunchGetsNoRequestAndNothingStarts) {
    fake_.ports.holder = foundFor(::geteuid() + 1);
    launched({{.ready = true}});
    EXPECT_TRUE(fake_.probe.urls.empty());
    EXPECT_TRUE(fake_.launcher.prepared.empty());
    EXPECT_EQ(listener_.answers, 0);
    EXPECT_EQ(listener_.kinds(), std::vector<StatusKind>{StatusKind::PortHeldByOtherUser});
}

TEST_F(BackendTest, TheLookBeforeTheWindowProbesOnlyThisUsersListenerAndReportsNothing) {
    const PortHolder none{};
    const PortHolder mine = foundFor(::geteuid());
    const PortHolder other = foundFor(::geteuid() + 1);
    struct Case {
        const char* what;
        std::deque<PortHolder> holders;  // before the probe, after it
        std::deque<bool> answers;
        bool probed;
        bool expected;
    };
    const Case cases[] = {
        {"nothing listening", {none}, {true}, false, false},
        {"another user's listener", {other}, {true}, false, false},
        {"this user's server answering", {mine, mine}, {true}, true, true},
        {"this user's listener not answering", {mine}, {false}, true, false},
        {"another user's listener by the answer", {mine, other}, {true}, true, false},
        {"an answer from no listener the kernel shows", {mine, none}, {true}, true, false},
    };
    for (const auto& c : cases) {
        testing::FakePlatform fake;
        fake.ports.next = c.holders;
        fake.probe.nowAnswers = c.answers;
        RecordingBackendListener listener;
        Backend early(config_, resources(), fake.platform, log_, children_, listener);
        EXPECT_EQ(early.answersAlready(), c.expected) << c.what;
        EXPECT_EQ(!fake.probe.nowAsked.empty(), c.probed) << c.what;
        if (c.probed) {
            EXPECT_EQ(fake.probe.nowAsked.front(),
                      std::make_pair(std::string("http://127.0.0.1:8780/"), kEarlyProbeTimeoutSeconds))
                << c.what;
        }
        // Only a hint: nothing is said, logged or started.
        EXPECT_TRUE(listener.statuses.empty()) << c.what;
        EXPECT_EQ(listener.answers, 0) << c.what;
        EXPECT_TRUE(fake.launcher.prepared.empty()) << c.what;
        EXPECT_TRUE(fake.probe.urls.empty()) << c.what;
    }
    EXPECT_FALSE(log_.isOpen());
    // A damaged installation is the launch's to report: no look at all.
    testing::FakePlatform fake;
    fake.probe.nowAnswers = {true};
    RecordingBackendListener listener;
    Backend damaged(config_, temp_ / "nowhere", fake.platform, log_, children_, listener);
    EXPECT_FALSE(damaged.answersAlready());
    EXPECT_TRUE(fake.ports.asked.empty());
    EXPECT_TRUE(fake.probe.nowAsked.empty());
}

}  // namespace
}  // namespace halvik
