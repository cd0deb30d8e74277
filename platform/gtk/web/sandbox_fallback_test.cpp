// Which of WebKit's fatal errors say that a process could not start under bubblewrap (the texts are
// WebKitGTK 2.50's, from its launcher and its D-Bus proxy set-up).
#include "platform/gtk/web/sandbox_fallback.h"

#include <gtest/gtest.h>

namespace halvik::platform {
namespace {

TEST(SandboxFallback, TellsWebKitsFailedSandboxedStartsFromItsOtherFatalErrors) {
    const struct {
        const char* message;
        bool failedStart;
    } cases[] = {
        {"readPIDFromPeer: Unexpected short read from PID socket. (This usually means the auxiliary process "
         "crashed immediately. Investigate that instead!)",
         true},
        {"readPIDFromPeer: Failed to read pid from PID socket: Connection reset by peer", true},
        {"readPIDFromPeer: No pid returned on PID socket", true},
        {"Failed to start dbus proxy: No such file or directory", true},
        {"Failed to fully launch dbus-proxy: Bad file descriptor", true},
        {"Failed to make syncfds for dbus-proxy: Too many open files", true},
        {"Sandboxing cannot be changed after subprocesses were spawned.", false},
        {"Failed to create org.freedesktop.portal.Request proxy: Timeout", false},
        {"Unable to create a GL context", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isSandboxedStartFailure(c.message), c.failedStart) << c.message;
    }
}

}  // namespace
}  // namespace halvik::platform
