// The application log with real children: a child that writes more than the limit during the run, the
// shell's own lines among a child's, a child's unfinished line, and a child's last words after the
// shell is gone (the log keeper).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/installation.h"
#include "platform/gtk/runtime/spawned_child.h"
#include "services/log_keeper.h"
#include "tests/fake_platform.h"
#include "tests/shell_parts.h"
#include "tests/test_support.h"

namespace halvik {
namespace {

using testing::fixture;
using testing::linesOf;
using testing::readFile;
using testing::ShellParts;

class AppLogRun : public ::testing::Test {
  protected:
    AppLogRun()
        : platform_{fake_.application, fake_.queue,   fake_.queue, launcher_,
                    fake_.probe,       fake_.desktop, fake_.ports, fake_.users},
          config_{9123, homeUrl(9123), temp_ / "data"} {}

    std::filesystem::path log() const { return config_.dataDir / "app.log"; }
    std::filesystem::path rotated() const { return config_.dataDir / "app.log.1"; }
    bool logHas(const std::string& text) const {
        return (readFile(rotated()) + readFile(log())).find(text) != std::string::npos;
    }

    testing::TempDir temp_;
    testing::FakePlatform fake_;
    platform::SpawningLauncher launcher_;
    platform::Platform platform_;
    Config config_;
};

TEST_F(AppLogRun, AChildWritingPastTheLimitLeavesTwoGenerationsWithEveryLineOnceAndTheShellsWhole) {
    constexpr int kLines = 200'000;  // 62 bytes each: 12.4 MB
    ShellParts shell(config_, std::nullopt, platform_);
    auto task = shell.process(fixture("child.sh"), {"flood", std::to_string(kLines)});
    std::string error;
    ASSERT_TRUE(task->launch(error)) << error;
    int notes = 0;
    while (task->isRunning() && notes < 100'000) {
        shell.note("note " + std::to_string(notes++));
    }
    const std::string last = "flood line " + std::string(4, '0') + std::to_string(kLines);
    ASSERT_TRUE(testing::waitUntil([&] { return logHas(last); }, 60));
    shell.note("note " + std::to_string(notes++));

    const auto logSize = std::filesystem::file_size(log());
    EXPECT_LE(logSize, kLogRotationThreshold + 62);
    ASSERT_TRUE(std::filesystem::exists(rotated()));
    EXPECT_LE(std::filesystem::file_size(rotated()), kLogRotationThreshold + 62);
    EXPECT_EQ(
        std::filesystem::file_size(rotated()) + logSize, static_cast<std::uintmax_t>(kLines) * 62 + [&] {
            std::uintmax_t bytes = 0;
            for (int i = 0; i < notes; ++i) {
                bytes += std::string("[app] note " + std::to_string(i) + "\n").size();
            }
            return bytes;
        }());
    int nextFlood = 1;
    int nextNote = 0;
    for (const auto& line : linesOf(readFile(rotated()) + readFile(log()))) {
        if (line.starts_with("[app] note ")) {
            ASSERT_EQ(line, "[app] note " + std::to_string(nextNote)) << "out of order or mangled";
            ++nextNote;
            continue;
        }
        char expected[64];
        std::snprintf(expected, sizeof expected, "flood line %010d .......................................",
                      nextFlood);
        ASSERT_EQ(line, expected) << "out of order or mangled";
        ++nextFlood;
    }
    EXPECT_EQ(nextFlood, kLines + 1);
    EXPECT_EQ(nextNote, notes);
}

TEST_F(AppLogRun, AChildsUnfinishedLineWaitsForItsEndAndTheShellsLineGoesWhole) {
    ShellParts shell(config_, std::nullopt, platform_);
    const auto go = temp_ / "go";
    auto task = shell.process(fixture("child.sh"), {"partial", go.string()});
    std::string error;
    ASSERT_TRUE(task->launch(error)) << error;
    ASSERT_TRUE(testing::waitUntil([&] { return logHas("ready\n"); }));
    shell.note("between");  // the child's "half" has come, its line feed not yet
    testing::writeFile(go, "");
    ASSERT_TRUE(testing::waitUntil([&] { return logHas("unfinished"); }));
    EXPECT_EQ(readFile(log()), "ready\n[app] between\nhalf whole\nunfinished\n");
}

// The process ids whose command line is `program` `argument`.
std::vector<pid_t> processesRunning(const std::filesystem::path& program, const std::string& argument) {
    const std::string wanted = program.string() + '\0' + argument + '\0';
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") == std::string::npos &&
            readFile(entry.path() / "cmdline") == wanted) {
            found.push_back(std::stoi(name));
        }
    }
    return found;
}

// How many times `pid` has been run on a CPU (the third figure of its schedstat).
long runsOf(pid_t pid) {
    std::istringstream figures(readFile("/proc/" + std::to_string(pid) + "/schedstat"));
    long cpu = 0, waited = 0, runs = -1;
    figures >> cpu >> waited >> runs;
    return runs;
}

TEST_F(AppLogRun, TheKeeperSleepsThroughAFloodAndGoesWithThePipeWhileTheShellLives) {
    const auto installation = currentInstallation();
    ASSERT_TRUE(installation.executableDir);
    const auto keeper = logKeeperIn(*installation.executableDir);
    ShellParts shell(config_, std::nullopt, platform_, keeper);
    const auto go = temp_ / "go";
    auto task = shell.process(fixture("child.sh"), {"flood", "200000", go.string()});
    std::vector<pid_t> keepers;
    ASSERT_TRUE(
        testing::waitUntil([&] { return !(keepers = processesRunning(keeper, log().string())).empty(); }));
    ASSERT_EQ(keepers.size(), 1u);
    // Once it has started up and sleeps in poll().
    const auto wchan = "/proc/" + std::to_string(keepers[0]) + "/wchan";
    ASSERT_TRUE(testing::waitUntil([&] { return readFile(wchan).find("poll") != std::string::npos; }))
        << readFile(wchan);
    const long runsBefore = runsOf(keepers[0]);
    std::string error;
    ASSERT_TRUE(task->launch(error)) << error;
    ASSERT_TRUE(testing::waitUntil([&] { return logHas("flood line 0000200000 "); }, 60));
    // 12.4 MB came through the pipe, some 190 pipes' worth: none of it woke the keeper.
    EXPECT_LE(runsOf(keepers[0]) - runsBefore, 1);
    testing::writeFile(go, "");
    EXPECT_TRUE(testing::waitUntil([&] { return processesRunning(keeper, log().string()).empty(); }));
}

// The shell, in a process of the test's own that ends without stopping its child: the child hears
// SIGTERM and talks on. Returns the log once the child has ended (and the keeper, if any, has written
// its last line), bounded.
std::string outlivedShell(const Config& config, const std::optional<std::filesystem::path>& keeper) {
    const pid_t shellPid = ::fork();
    if (shellPid == 0) {
        bool ready = false;
        try {
            testing::FakePlatform fake;
            platform::SpawningLauncher launcher;
            platform::Platform platform{fake.application, fake.queue,   fake.queue, launcher,
                                        fake.probe,       fake.desktop, fake.ports, fake.users};
            ShellParts shell(config, std::nullopt, platform, keeper);
            auto task = shell.process(fixture("child.sh"), {"term-talk"});
            std::string error;
            ready = task->launch(error) && testing::waitUntil([&] {
                        return readFile(config.dataDir / "app.log").find("ready ") != std::string::npos;
                    });
        } catch (...) {
        }
        std::_Exit(ready ? 0 : 1);  // no stop, as after a crash
    }
    int status = 0;
    ::waitpid(shellPid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the shell's child did not start";
    const auto log = config.dataDir / "app.log";
    const std::string text = readFile(log);
    const std::size_t ready = text.find("ready ");
    if (ready == std::string::npos) {
        return text;
    }
    const pid_t child = std::stoi(text.substr(ready + 6));
    EXPECT_TRUE(testing::waitUntil([&] { return ::kill(child, 0) != 0; }, 20)) << "the child still runs";
    if (keeper) {
        // The keeper writes what the child wrote before its end.
        testing::waitUntil([&] { return readFile(log).find("after SIGTERM 200\n") != std::string::npos; },
                           20);
    }
    return readFile(log);
}

TEST_F(AppLogRun, AChildThatOutlivesTheShellHasItsLastLinesKeptAndDiesOfNoSigpipe) {
    const auto installation = currentInstallation();
    ASSERT_TRUE(installation.executableDir);
    const auto keeper = logKeeperIn(*installation.executableDir);
    ASSERT_TRUE(std::filesystem::exists(keeper)) << keeper;
    const std::string text = outlivedShell(config_, keeper);
    std::string expected;
    for (int i = 1; i <= 200; ++i) {
        expected += "after SIGTERM " + std::to_string(i) + "\n";
    }
    EXPECT_TRUE(text.ends_with(expected)) << text;
    EXPECT_EQ(text.find("after SIGTERM 201"), std::string::npos);
}

TEST_F(AppLogRun, WithoutAKeeperTheChildOfADeadShellLosesItsLastLines) {
    // The control: what the keeper is there for.
    const std::string text = outlivedShell(config_, std::nullopt);
    EXPECT_EQ(text.find("after SIGTERM"), std::string::npos) << text;
}

}  // namespace
}  // namespace halvik
