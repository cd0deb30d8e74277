#include "tests/tunnel_restarts.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <glib.h>

#include <cerrno>
#include <fstream>

#include "platform/unique_fd.h"

namespace halvik::testing {
namespace {

namespace fs = std::filesystem;

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::trunc) << text;
}

// Waits, bounded, until `pid` has ended, without reaping it: reaping is the shell's job.
bool waitForEnd(pid_t pid, int limitMs) {
    // Through syscall(): this glibc's <sys/pidfd.h> declares pidfd_open without C linkage for C++.
    const UniqueFd handle(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!handle.valid()) {
        return errno == ESRCH;  // already reaped
    }
    pollfd ready{handle.get(), POLLIN, 0};
    int result = 0;
    do {
        result = ::poll(&ready, 1, limitMs);
    } while (result < 0 && errno == EINTR);
    return result == 1;
}

}  // namespace

TunnelRestarts::TunnelRestarts(const fs::path& binDir, fs::path dataDir) : dataDir_(std::move(dataDir)) {
    fs::create_directories(binDir);
    fs::create_directories(dataDir_ / "tsnet");
    const fs::path proxy = binDir / "tsnet-proxy";
    writeText(proxy, "#!/bin/sh\nexec sleep 600\n");
    fs::permissions(proxy, fs::perms::owner_all);
    writeKey();
}

void TunnelRestarts::writeKey() {
    writeText(dataDir_ / "keys.env", "TS_AUTHKEY=restart-" + std::to_string(restarts_) + "\n");
}

std::string TunnelRestarts::restart(ShellParts& shell, const std::function<void()>& tick) {
    const auto old = shell.tunnel().task();
    if (!old || !old->isRunning()) {
        return "no proxy runs before restart " + std::to_string(restarts_ + 1);
    }
    const pid_t oldPid = old->processId();
    const fs::path up = dataDir_ / "tsnet" / "url";
    ++restarts_;
    if (restarts_ % 2 == 1) {
        // A new key while the proxy is not up: the supervisor replaces it.
        fs::remove(up);
        writeKey();
    } else {
        // The proxy dies while up: the next tick starts it again at once.
        writeText(up, "https://restart.example\n");
        ::kill(oldPid, SIGKILL);
        if (!waitForEnd(oldPid, 5000)) {
            return "proxy " + std::to_string(oldPid) + " still runs 5 s after SIGKILL";
        }
    }
    tick();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    const auto& now = shell.tunnel().task();
    if (!now || now == old || now->processId() == oldPid || !now->isRunning()) {
        return "restart " + std::to_string(restarts_) + " started no new proxy";
    }
    return {};
}

}  // namespace halvik::testing
