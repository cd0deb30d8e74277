// Real children prepared with the shell's standard setting and started by the fork-and-exec launcher.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/gtk/runtime/spawned_child.h"
#include "tests/fake_platform.h"
#include "tests/shell_parts.h"
#include "tests/test_support.h"

namespace halvik {
namespace {

using testing::ShellParts;

using testing::fixture;
using testing::readFile;

class RealChildTest : public ::testing::Test {
  protected:
    RealChildTest()
        : platform_{fake_.application, fake_.queue,   fake_.queue, launcher_,
                    fake_.probe,       fake_.desktop, fake_.ports, fake_.users} {}

    ShellParts& delegate(std::int64_t port = 9123, bool createDataDir = true) {
        config_ = Config{port, homeUrl(port), temp_ / "data"};
        if (createDataDir) {
            std::filesystem::create_directories(config_.dataDir);
        }
        delegate_ = std::make_unique<ShellParts>(config_, std::nullopt, platform_);
        return *delegate_;
    }

    // Waits (bounded) until the child has ended.
    static bool waitForEnd(platform::ChildTask& task, double limitSeconds = 10) {
        return testing::waitUntil([&] { return !task.isRunning(); }, limitSeconds);
    }

    testing::TempDir temp_;
    testing::FakePlatform fake_;
    platform::SpawningLauncher launcher_;
    platform::Platform platform_;
    Config config_;
    std::unique_ptr<ShellParts> delegate_;
};

TEST_F(RealChildTest, SeesTheShellsValuesAndEveryOtherVariableUnchanged) {
    testing::ScopedEnv port("CRM_PORT", "not a port");
    testing::ScopedEnv dir("CRM_DATA_DIR", "/somewhere/else");
    testing::ScopedEnv unbuffered("PYTHONUNBUFFERED", "0");
    testing::ScopedEnv marker("HALVIK_TEST_MARKER", "keep me = as is");
    ShellParts& shell = delegate(9123);
    shell.openLog();
    auto task = shell.process(fixture("child.sh"), {"env"});
    std::string error;
    ASSERT_TRUE(task->launch(error)) << error;
    ASSERT_TRUE(waitForEnd(*task));
    const std::string out = readFile(config_.dataDir / "app.log");
    EXPECT_NE(out.find("\nCRM_PORT=9123\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nCRM_DATA_DIR=" + config_.dataDir.string() + "\n"), std::string::npos);
    EXPECT_NE(out.find("\nPYTHONUNBUFFERED=1\n"), std::string::npos);
    EXPECT_NE(out.find("\nHALVIK_TEST_MARKER=keep me = as is\n"), std::string::npos);
    EXPECT_EQ(out.find("not a port"), std::string::npos);
    EXPECT_EQ(out.find("/somewhere/else"), std::string::npos);
}

TEST_F(RealChildTest, RunsInTheDataDirectoryWithEmptyInputAndAppendsToTheLog) {
    ShellParts& shell = delegate();
    shell.openLog();
    shell.note("before");
    for (const char* mode : {"cwd", "stdin"}) {
        auto task = shell.process(fixture("child.sh"), {mode});
        std::string error;
        ASSERT_TRUE(task->launch(error)) << error;
        ASSERT_TRUE(waitForEnd(*task));
    }
    shell.note("after");
    EXPECT_EQ(readFile(config_.dataDir / "app.log"),
              "[app] before\n" + config_.dataDir.string() + "\nstdin: empty\n[app] after\n");
}

TEST_F(RealChildTest, InterleavesWithTheShellWithoutOverwriting) {
    ShellParts& shell = delegate();
    shell.openLog();
    auto task = shell.process(fixture("child.sh"), {"lines", "200", "child"});
    std::string error;
    ASSERT_TRUE(task->launch(error)) << error;
    for (int i = 0; i < 200; ++i) {
        shell.note("shell " + std::to_string(i));
    }
    ASSERT_TRUE(waitForEnd(*task));
    const std::string out = readFile(config_.dataDir / "app.log");
    int childLines = 0;
    int shellLines = 0;
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t end = out.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = out.substr(start, end - start);
        if (line.rfind("child ", 0) == 0) {
            ++childLines;
        } else if (line.rfind("[app] shell ", 0) == 0) {
            ++shellLines;
        } else {
            ADD_FAILURE() << "mangled line: " << line;
        }
        start = end + 1;
    }
    EXPECT_EQ(childLines, 200);
    EXPECT_EQ(shellLines, 200);
}

TEST_F(RealChildTest, DiesOfSigtermEvenWhenTheShellIgnoresOrBlocksIt) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ::sigaction(SIGTERM, &ignore, &previous);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigset_t previousMask;
    ::pthread_sigmask(SIG_BLOCK, &term, &previousMask);
    ShellParts& shell = delegate();
    auto task = shell.process(fixture("child.sh"), {"sleep"});
    std::string error;
    const bool launched = task->launch(error);
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    ::sigaction(SIGTERM, &previous, nullptr);
    ASSERT_TRUE(launched) << error;
    EXPECT_TRUE(task->isRunning());
    EXPECT_GT(task->processId(), 0);
    task->terminate();
    EXPECT_TRUE(waitForEnd(*task, 5));
}

TEST_F(RealChildTest, IgnoringSigtermIsEndedBySigkill) {
    ShellParts& shell = delegate();
    shell.openLog();
    auto task = shell.process(fixture("child.sh"), {"ignore-term"});
    std::string error;
    ASSERT_TRUE(task->launch(error)) << error;
    // Let it install its trap first: it says so on its output.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return readFile(config_.dataDir / "app.log").find("ignoring") != std::string::npos; }));
    task->terminate();
    EXPECT_FALSE(waitForEnd(*task, 0.3));
    task->kill();
    EXPECT_TRUE(waitForEnd(*task, 5));
}

TEST_F(RealChildTest, ADroppedTaskWhoseChildStillRunsIsReapedWhenTheChildEnds) {
    ShellParts& shell = delegate();
    auto task = shell.process(fixture("child.sh"), {"sleep"});
    std::string error;
    ASSERT_TRUE(task->launch(error)) << error;
    const pid_t pid = task->processId();
    task.reset();  // while the child runs: the task cannot wait for it
    ::kill(pid, SIGKILL);
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    EXPECT_TRUE(testing::waitUntil([&] { return !std::filesystem::exists(proc); }, 5))
        << "left as: " << readFile(proc / "stat");
}

TEST_F(RealChildTest, ReportsItsEndOnceOnTheMainLoopWithTheStatusOrTheSignalAndNotOnceDropped) {
    ShellParts& shell = delegate();
    const struct {
        std::vector<std::string> arguments;
        int signal;  // sent once it runs; 0: none
        bool bySignal;
        int code;
    } cases[] = {
        {{"exit", "7"}, 0, false, 7},
        {{"exit", "0"}, 0, false, 0},
        {{"sleep"}, SIGKILL, true, SIGKILL},
        {{"sleep"}, SIGTERM, true, SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + std::to_string(c.signal));
        auto task = shell.process(fixture("child.sh"), c.arguments);
        std::vector<platform::ChildExit> ends;
        task->onEnd([&](platform::ChildExit how) { ends.push_back(how); });
        std::string error;
        ASSERT_TRUE(task->launch(error)) << error;
        if (c.signal != 0) {
            ::kill(task->processId(), c.signal);
        }
        ASSERT_TRUE(testing::waitUntil([&] { return !ends.empty(); }, 10));
        EXPECT_EQ(ends.front().bySignal, c.bySignal);
        EXPECT_EQ(ends.front().code, c.code);
        EXPECT_FALSE(task->isRunning());
        // Reaped by then: no zombie left, and no second report.
        EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(task->processId())));
        testing::waitUntil([] { return false; }, 0.2);
        EXPECT_EQ(ends.size(), 1u);
    }

    // Dropped while its child runs: the child is still reaped when it ends, and no one is told.
    bool told = false;
    auto task = shell.process(fixture("child.sh"), {"sleep"});
    task->onEnd([&](platform::ChildExit) { told = true; });
    std::string error;
    ASSERT_TRUE(task->launch(error)) << error;
    const pid_t pid = task->processId();
    task.reset();
    ::kill(pid, SIGKILL);
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    EXPECT_TRUE(testing::waitUntil([&] { return !std::filesystem::exists(proc); }, 5));
    testing::waitUntil([] { return false; }, 0.2);
    EXPECT_FALSE(told);
}

TEST_F(RealChildTest, WithoutALogTheOutputGoesToTheShellsOwn) {
    ShellParts& shell = delegate();
    std::filesystem::create_directory(config_.dataDir / "app.log");  // no file can be opened there
    // The shell's standard output and error, redirected to a file for the length of the test.
    const auto captured = temp_ / "shell-output";
    const UniqueFd file(::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ASSERT_TRUE(file.valid());
    std::fflush(stdout);
    std::fflush(stderr);
    const UniqueFd savedOut(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3));
    const UniqueFd savedErr(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3));
    ::dup2(file.get(), STDOUT_FILENO);
    ::dup2(file.get(), STDERR_FILENO);
    auto task = shell.process(fixture("child.sh"), {"lines", "2", "to the shell's output"});
    std::string error;
    const bool launched = task->launch(error);
    const bool ended = launched && waitForEnd(*task);
    ::dup2(savedOut.get(), STDOUT_FILENO);
    ::dup2(savedErr.get(), STDERR_FILENO);
    ASSERT_TRUE(launched) << error;
    ASSERT_TRUE(ended);
    EXPECT_EQ(readFile(captured), "to the shell's output 1\nto the shell's output 2\n");
}

TEST_F(RealChildTest, InheritsNoDescriptorButItsStandardStreams) {
    ShellParts& shell = delegate();
    shell.openLog();
    // A descriptor the shell left inheritable by mistake must not reach the child either.
    const auto marker = temp_ / "inheritable-marker";
    const UniqueFd leaky(::open(marker.c_str(), O_WRONLY | O_CREAT, 0600));
    ASSERT_TRUE(leaky.valid());
    auto task = shell.process(fixture("child.sh"), {"sleep"});
    std::string error;
    ASSERT_TRUE(task->launch(error)) << error;
    // Once the script has replaced itself with sleep, what it has open was inherited or is sleep's own.
    const std::filesystem::path proc = "/proc/" + std::to_string(task->processId());
    const auto sleeping = [&] { return readFile(proc / "cmdline").rfind("sleep", 0) == 0; };
    ASSERT_TRUE(testing::waitUntil(sleeping));
    std::map<int, std::string> open;
    for (const auto& entry : std::filesystem::directory_iterator(proc / "fd")) {
        std::error_code ignored;
        open[std::stoi(entry.path().filename().string())] =
            std::filesystem::read_symlink(entry.path(), ignored);
    }
    const std::string log = (config_.dataDir / "app.log").string();
    EXPECT_EQ(open[0], "/dev/null");
    // Standard output and error: one pipe, read by the log.
    EXPECT_TRUE(open[1].starts_with("pipe:")) << open[1];
    EXPECT_EQ(open[2], open[1]);
    for (const auto& [fd, target] : open) {
        EXPECT_NE(target, marker.string()) << "descriptor " << fd << " leaked into the child";
        EXPECT_NE(target, log) << "descriptor " << fd << ": the log itself";
        if (fd > 2) {
            EXPECT_NE(target, open[1]) << "descriptor " << fd << ": the pipe, a second time";
        }
    }
    task->terminate();
    EXPECT_TRUE(waitForEnd(*task));
}

TEST_F(RealChildTest, AFailedStartNamesTheReason) {
    const std::string missing = (temp_ / "no-such-program").string();
    const std::string notExecutable = (temp_ / "not-executable").string();
    testing::writeFile(notExecutable, "#!/bin/sh\n");
    const std::string noInterpreter = (temp_ / "no-interpreter.sh").string();
    testing::writeFile(noInterpreter, "#!/no/such/interpreter\n");
    std::filesystem::permissions(noInterpreter, std::filesystem::perms::owner_all);
    const std::string here = temp_.path().string();
    const std::string gone = (temp_ / "gone").string();
    const struct {
        std::string executable;
        std::string workingDirectory;
        std::string expected;
    } cases[] = {
        {missing, here, "“" + missing + "”: No such file or directory"},
        {notExecutable, here, "“" + notExecutable + "”: Permission denied"},
        {noInterpreter, here,
         "“" + noInterpreter + "”: its interpreter was not found (No such file or directory)"},
        {noInterpreter, "",
         "“" + noInterpreter + "”: its interpreter was not found (No such file or directory)"},
        {"/bin/true", gone, "working directory “" + gone + "”: No such file or directory"},
        {"/bin/true", notExecutable, "working directory “" + notExecutable + "”: Not a directory"},
        // The directory is entered before the program is looked for.
        {missing, gone, "working directory “" + gone + "”: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable + " in “" + c.workingDirectory + "”");
        platform::ChildSpec spec;
        spec.executable = c.executable;
        spec.workingDirectory = c.workingDirectory;
        auto task = launcher_.prepare(std::move(spec));
        std::string error;
        EXPECT_FALSE(task->launch(error));
        EXPECT_EQ(error, c.expected);
        EXPECT_FALSE(task->isRunning());
        EXPECT_EQ(task->processId(), 0);
    }
}

TEST_F(RealChildTest, AMissingDataDirectoryIsNamedAsTheReason) {
    // The log would make it: a file in its place keeps it from being made.
    testing::writeFile(temp_ / "data", "");
    ShellParts& shell = delegate(9123, false);
    auto task = shell.process("/bin/bash", {fixture("child.sh").string(), "exit", "0"});
    std::string error;
    EXPECT_FALSE(task->launch(error));
    EXPECT_NE(error.find(config_.dataDir.string()), std::string::npos) << error;
}

TEST_F(RealChildTest, NeverStartedIsNotRunningAndIgnoresSignals) {
    ShellParts& shell = delegate();
    auto task = shell.process("/bin/true", {});
    EXPECT_FALSE(task->isRunning());
    task->terminate();
    task->kill();
    EXPECT_EQ(task->processId(), 0);
}

}  // namespace
}  // namespace halvik
