// The sandbox trial on real programs: a working, a refusing, a crashing and a hanging bubblewrap, proxies
// that fail or never get ready under this machine's bubblewrap, a trial given up, and a passed trial
// remembered until the boot, the tools or the memory's folder say otherwise.
#include "platform/gtk/web/sandbox_trial.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>

#include "platform/unique_fd.h"
#include "tests/test_support.h"

namespace halvik::platform {
namespace {

using testing::permissions;
using testing::readFile;
using testing::writeFile;

// A stand-in for one of the tools: a shell script with `body`, made executable.
std::filesystem::path fakeTool(const testing::TempDir& temp, const std::string& name,
                               const std::string& body) {
    const auto path = temp / name;
    writeFile(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

bool machineHasTheTools() {
    const SandboxTools tools;
    return ::access(tools.bubblewrap.c_str(), X_OK) == 0 && ::access(tools.dbusProxy.c_str(), X_OK) == 0;
}
constexpr const char* kNeedsTools = "needs bwrap and xdg-dbus-proxy (scripts/setup.sh installs them)";

TEST(SandboxTrial, SaysWhyTheSandboxCannotRun) {
    ASSERT_TRUE(machineHasTheTools()) << kNeedsTools;
    testing::TempDir temp;
    const std::filesystem::path bwrap = SandboxTools{}.bubblewrap;
    const auto proxy = fakeTool(temp, "proxy", "exit 0");
    struct Case {
        std::string name;
        SandboxTools tools;
        std::string says;
    };
    const Case cases[] = {
        {"no bubblewrap", {temp / "missing-bwrap", proxy}, (temp / "missing-bwrap").string() + " is missing"},
        {"no proxy", {proxy, temp / "missing-proxy"}, (temp / "missing-proxy").string() + " is missing"},
        {"refused",
         {fakeTool(temp, "refusing", "echo 'bwrap: No permissions to create new namespace' >&2\nexit 1"),
          proxy},
         "a trial run of " + (temp / "refusing").string() +
             " failed (status 1): bwrap: No permissions to create new namespace"},
        {"killed", {fakeTool(temp, "crashing", "kill -SEGV $$"), proxy}, "failed (signal 11)"},
        // The proxy runs under this machine's bubblewrap, from a folder the sandbox covers with its own.
        {"proxy fails",
         {bwrap, fakeTool(temp, "failing-proxy", "echo 'cannot listen on /tmp/bus' >&2\nexit 3")},
         "a trial run of " + (temp / "failing-proxy").string() + " under " + bwrap.string() +
             " failed (status 3): cannot listen on /tmp/bus"},
        {"proxy never ready",
         {bwrap, fakeTool(temp, "silent-proxy", "exit 0")},
         "a trial run of " + (temp / "silent-proxy").string() + " under " + bwrap.string() +
             " ended without getting ready"},
    };
    for (const Case& c : cases) {
        const auto why = sandboxUnavailable(c.tools);
        ASSERT_TRUE(why) << c.name;
        EXPECT_NE(why->find(c.says), std::string::npos) << c.name << ": " << *why;
    }
}

TEST(SandboxTrial, AHangingTrialIsKilledAndWaitedFor) {
    testing::TempDir temp;
    const auto pidFile = temp / "pid";
    const SandboxTools tools{fakeTool(temp, "hanging", "echo $$ >" + pidFile.string() + "\nexec sleep 600"),
                             fakeTool(temp, "proxy", "exit 0"), 0.5};
    const auto why = sandboxUnavailable(tools);
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("did not end within 0.5 s"), std::string::npos) << *why;
    const pid_t pid = std::stoi(readFile(pidFile));
    // Gone and reaped: no process with that id is left, not even a zombie.
    EXPECT_NE(::kill(pid, 0), 0);
}

// A trial whose answer is no longer wanted (the program is ending) stops at once, not at its limit: were
// it waited for, this test would hang for ten minutes.
TEST(SandboxTrial, ATrialGivenUpEndsWithoutWaitingForItsLimit) {
    testing::TempDir temp;
    const SandboxTools tools{fakeTool(temp, "hanging", "exec sleep 600"), fakeTool(temp, "proxy", "exit 0"),
                             600};
    std::array<int, 2> cancel{};
    ASSERT_EQ(::pipe(cancel.data()), 0);
    const UniqueFd cancelRead(cancel[0]);
    ::close(cancel[1]);
    const auto why = sandboxUnavailable(tools, cancelRead.get());
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("was given up"), std::string::npos) << *why;
}

TEST(SandboxTrial, PassesWithThisMachinesBubblewrap) {
    ASSERT_TRUE(machineHasTheTools()) << kNeedsTools;
    EXPECT_EQ(sandboxUnavailable(SandboxTools{}), std::nullopt);
}

TEST(SandboxTrial, APassedTrialIsRememberedUntilTheToolsChange) {
    testing::TempDir temp;
    const auto runs = temp / "runs";
    // Passes both runs: the proxy's readiness is the byte it writes.
    auto passing = [&] { return fakeTool(temp, "bwrap", "echo run >>" + runs.string() + "\nprintf x"); };
    SandboxTools tools{passing(), fakeTool(temp, "proxy", "exit 0"), 5, temp / "runtime/halvik-crm"};
    std::filesystem::create_directories(temp / "runtime");
    auto trialsSoFar = [&] { return readFile(runs).size() / std::string("run\n").size(); };

    EXPECT_EQ(sandboxUnavailable(tools), std::nullopt);
    EXPECT_EQ(trialsSoFar(), 2u);  // bubblewrap alone, then the proxy under it
    EXPECT_EQ(permissions(tools.memoryFolder), 0700u);
    EXPECT_EQ(permissions(tools.memoryFolder / "sandbox-trial"), 0600u);
    EXPECT_EQ(sandboxUnavailable(tools), std::nullopt);
    EXPECT_EQ(trialsSoFar(), 2u) << "remembered: no trial";

    // Another bubblewrap (an upgrade, or one bound over it) is tried again.
    writeFile(tools.bubblewrap, readFile(tools.bubblewrap) + "\n# upgraded\n");
    EXPECT_EQ(sandboxUnavailable(tools), std::nullopt);
    EXPECT_EQ(trialsSoFar(), 4u);

    // A memory that is not this key's (another boot's) does not count.
    writeFile(tools.memoryFolder / "sandbox-trial", "trial 2\nboot another\n");
    EXPECT_EQ(sandboxUnavailable(tools), std::nullopt);
    EXPECT_EQ(trialsSoFar(), 6u);
    EXPECT_EQ(readFile(tools.memoryFolder / "sandbox-trial"), sandboxTrialKey(tools));
}

TEST(SandboxTrial, OnlyAPassedTrialInAPrivateFolderUnderAnExistingRuntimeFolderIsRemembered) {
    testing::TempDir temp;
    const auto runs = temp / "runs";
    const auto proxy = fakeTool(temp, "proxy", "exit 0");
    const auto passing = fakeTool(temp, "bwrap", "echo run >>" + runs.string() + "\nprintf x");
    const auto refusing = fakeTool(temp, "refusing", "echo run >>" + runs.string() + "\nexit 1");
    std::filesystem::create_directories(temp / "runtime/open");
    ::chmod((temp / "runtime/open").c_str(), 0755);
    struct Case {
        std::string name;
        std::filesystem::path bubblewrap;
        std::filesystem::path memoryFolder;
        bool passes;
    };
    for (const Case& c : {Case{"failed", refusing, temp / "runtime/halvik-crm", false},
                          Case{"no runtime folder", passing, temp / "no-runtime/halvik-crm", true},
                          Case{"folder open to others", passing, temp / "runtime/open", true},
                          Case{"nowhere", passing, {}, true}}) {
        std::filesystem::remove(runs);
        const SandboxTools tools{c.bubblewrap, proxy, 5, c.memoryFolder};
        for (int start = 0; start < 2; ++start) {
            EXPECT_EQ(sandboxUnavailable(tools).has_value(), !c.passes) << c.name;
        }
        EXPECT_EQ(readFile(runs), c.passes ? "run\nrun\nrun\nrun\n" : "run\nrun\n")
            << c.name << ": a trial each time";
        EXPECT_FALSE(!c.memoryFolder.empty() && std::filesystem::exists(c.memoryFolder / "sandbox-trial"))
            << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(temp / "no-runtime"))
        << "the runtime folder is the session's to make";
}

}  // namespace
}  // namespace halvik::platform
