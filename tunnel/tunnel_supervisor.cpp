#include "tunnel/tunnel_supervisor.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/app_delegate.h"
#include "services/backend.h"
#include "services/child_process.h"
#include "services/shutdown.h"

namespace halvik {

double nextTunnelBackoff(double delay) {
    return std::min(delay * 2, kTunnelBackoffCapSeconds);
}

bool tunnelWaitIsOver(double now, double nextAt) {
    return now + kTunnelTickSeconds / 2 >= nextAt;
}

void AppDelegate::startTunnel() {
    if (!installation_.executableDir) {
        return;
    }
    const std::filesystem::path proxy = *installation_.executableDir / kTunnelProxyName;
    if (!isExecutableFile(proxy)) {
        return;
    }
    tunnelLastKey_ = keyHash();
    if (tunnel_) {
        std::erase(services_, tunnel_);  // the very task object, not an equal one
    }
    tunnelLaunchWanted_ = tunnelWanted();
    tunnelCounted_ = false;

    // The proxy reads the key from keys.env itself: it is never passed on the command line or in the
    // environment.
    auto task = process(proxy.string(), {plainPath(config_.dataDir)});
    // A failed launch is not reported; the next tick counts it like a proxy that ended at once.
    std::string ignored;
    task->launch(ignored);
    tunnel_ = task;
    services_.push_back(std::move(task));

    if (!tunnelTimer_) {
        // The timer belongs to this object and stops when it goes, so no tick can outlive it.
        tunnelTimer_ = platform_.queue.repeat(kTunnelTickSeconds, [this] { restartTunnelIfWanted(); });
    }
}

void AppDelegate::restartTunnelIfWanted() {
    const std::string hash = keyHash();
    // Removing or emptying the key is no change: it stops nothing by itself.
    const bool keyChanged = !hash.empty() && hash != tunnelLastKey_;
    std::error_code error;
    const bool up = std::filesystem::exists(config_.dataDir / "tsnet" / "url", error);
    const auto restartAtOnce = [this] {
        tunnelDelay_ = kTunnelBackoffStartSeconds;
        tunnelNextAt_ = kDistantPast;
        startTunnel();
    };

    if (tunnel_ && tunnel_->isRunning()) {
        // Once up, the proxy keeps its session; a new key reaches it at its next start.
        if (keyChanged && !up) {
            // Blocks for up to the grace period: a new proxy must not start beside the old one.
            stopTasks({tunnel_}, platform_.clock, kTunnelGraceSeconds, kTunnelPollSeconds);
            restartAtOnce();
        }
        return;
    }

    if (tunnel_ && !tunnelCounted_) {
        tunnelCounted_ = true;
        if (up) {
            tunnelDelay_ = kTunnelBackoffStartSeconds;
            tunnelNextAt_ = platform_.clock.now();
        } else if (tunnelLaunchWanted_) {
            tunnelNextAt_ = platform_.clock.now() + tunnelDelay_;
            tunnelDelay_ = nextTunnelBackoff(tunnelDelay_);
        }
    }
    if (keyChanged) {
        restartAtOnce();
        return;
    }
    if (!tunnelWanted()) {
        return;
    }
    if (tunnelWaitIsOver(platform_.clock.now(), tunnelNextAt_)) {
        startTunnel();
    }
}

}  // namespace halvik
