// The steps behind the web view's context, on real files and programs: a damaged cookie store set aside,
// and the sandbox trial with a working, a refusing and a hanging bubblewrap (private folders are
// files_test.cpp's).
#include "platform/gtk/web_context.h"

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace halvik::platform {
namespace {

using testing::readFile;
using testing::writeFile;

TEST(CookieStore, OnlyADamagedStoreIsMovedAsideAndAnOlderDamagedOneReplaced) {
    testing::TempDir temp;
    const auto store = temp / "cookies.sqlite";
    const auto aside = temp / "cookies.sqlite.damaged";
    const std::string sqlite = std::string("SQLite format 3\0", 16) + "rest of a database";
    struct Case {
        std::optional<std::string> content;  // none: no store
        bool movedAside;
    };
    for (const Case& c : {Case{std::nullopt, false}, Case{"", false}, Case{sqlite, false},
                          Case{"not a database", true}, Case{"SQLite", true}}) {
        std::filesystem::remove(store);
        writeFile(aside, "older garbage");
        if (c.content) {
            writeFile(store, *c.content);
        }
        const CookieStoreCheck check = setAsideDamagedCookieStore(store);
        EXPECT_FALSE(check.keepInMemory);
        if (c.movedAside) {
            ASSERT_TRUE(check.notice);
            EXPECT_EQ(*check.notice, "the cookie store " + store.string() +
                                         " is not an SQLite database: moved aside as " + aside.string() +
                                         ", starting with no cookies");
            EXPECT_FALSE(std::filesystem::exists(store));
            EXPECT_EQ(readFile(aside), *c.content);
        } else {
            EXPECT_EQ(check.notice, std::nullopt) << *check.notice;
            EXPECT_EQ(std::filesystem::exists(store), c.content.has_value());
            EXPECT_EQ(readFile(aside), "older garbage");
        }
    }
}

// A stand-in for bubblewrap: a shell script with `body`, made executable.
std::filesystem::path fakeTool(const testing::TempDir& temp, const std::string& name,
                               const std::string& body) {
    const auto path = temp / name;
    writeFile(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

TEST(SandboxTrial, SaysWhyTheSandboxCannotRun) {
    testing::TempDir temp;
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

TEST(SandboxTrial, PassesWithThisMachinesBubblewrap) {
    const SandboxTools tools;
    ASSERT_TRUE(::access(tools.bubblewrap.c_str(), X_OK) == 0 && ::access(tools.dbusProxy.c_str(), X_OK) == 0)
        << "needs bwrap and xdg-dbus-proxy (scripts/setup.sh installs them)";
    EXPECT_EQ(sandboxUnavailable(tools), std::nullopt);
}

}  // namespace
}  // namespace halvik::platform
