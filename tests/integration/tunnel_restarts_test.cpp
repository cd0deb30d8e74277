// A thousand tunnel proxy restarts with real processes leave the shell's descriptors where they were and
// no zombie behind. Ticks run through the fake queue (virtual time: the supervisor's grace passes at once,
// so its replacements end in SIGKILL and GLib reaps them); the proxies are real.
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/installation.h"
#include "platform/gtk/runtime/spawned_child.h"
#include "tests/fake_platform.h"
#include "tests/process_table.h"
#include "tests/shell_parts.h"
#include "tests/test_support.h"
#include "tests/tunnel_restarts.h"

namespace halvik {
namespace {

using testing::ShellParts;

// Ends the proxy that runs when the test ends, passed or not.
struct ProxyKiller {
    ShellParts& shell;
    ~ProxyKiller() {
        if (shell.tunnel().task()) {
            shell.tunnel().task()->kill();
        }
    }
};

std::string lines(const std::vector<std::string>& texts) {
    std::string text;
    for (const auto& line : texts) {
        text += line + "\n";
    }
    return text;
}

std::string describe(const std::vector<testing::ChildProcess>& children) {
    std::string text;
    for (const auto& child : children) {
        text += std::to_string(child.pid) + ":" + child.state + " ";
    }
    return text;
}

TEST(TunnelRestartsTest, AThousandRestartsLeaveTheDescriptorsAsAfterWarmUpAndNoZombie) {
    testing::TempDir temp;
    testing::FakePlatform fake;
    platform::SpawningLauncher launcher;
    platform::Platform platform{fake.application, fake.queue,   fake.queue, launcher,
                                fake.probe,       fake.desktop, fake.ports, fake.users};
    const Config config{9124, homeUrl(9124), temp / "data"};
    testing::TunnelRestarts rig(temp / "bin", config.dataDir);
    ShellParts shell(config, temp / "bin", platform);
    const ProxyKiller killer{shell};
    shell.openLog();
    shell.startTunnel();
    // One timer tick, then the rest of a replacement it began (posted looks, on the same virtual time).
    const auto tick = [&] {
        fake.queue.advance(10);
        while (shell.tunnel().replacing()) {
            fake.queue.advance(0.1);
        }
    };

    // Counted once GLib has reaped every proxy handed to it: until then each holds a descriptor of
    // GLib's (a pidfd for its child watch).
    const pid_t self = ::getpid();
    const auto settled = [&] { return testing::childrenOf(self).size() == 1; };  // the current proxy
    std::string error;
    while (error.empty() && rig.restarts() < 10) {
        error = rig.restart(shell, tick);
    }
    ASSERT_EQ(error, "");
    ASSERT_TRUE(testing::waitUntil(settled)) << describe(testing::childrenOf(self));
    const auto afterWarmUp = testing::openFds();
    while (error.empty() && rig.restarts() < 1010) {
        error = rig.restart(shell, tick);
    }
    ASSERT_EQ(error, "");
    // No zombie and no proxy left running beside the current one.
    ASSERT_TRUE(testing::waitUntil(settled)) << describe(testing::childrenOf(self));
    const auto afterThousand = testing::openFds();
    RecordProperty("fdsAfterWarmUp", static_cast<int>(afterWarmUp.size()));
    RecordProperty("fdsAfterThousand", static_cast<int>(afterThousand.size()));
    EXPECT_EQ(afterThousand.size(), afterWarmUp.size()) << "after warm-up:\n"
                                                        << lines(afterWarmUp) << "after 1,000 restarts:\n"
                                                        << lines(afterThousand);

    // Once the current proxy is stopped and reaped, no child at all.
    shell.tunnel().task()->kill();
    EXPECT_TRUE(testing::waitUntil([&] { return !shell.tunnel().task()->isRunning(); }));
    EXPECT_TRUE(testing::waitUntil([&] { return testing::childrenOf(self).empty(); }))
        << describe(testing::childrenOf(self));
}

}  // namespace
}  // namespace halvik
