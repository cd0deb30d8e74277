#include "tunnel/tunnel_supervisor.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "common/config.h"
#include "platform/files.h"
#include "tunnel/tunnel_key.h"

namespace halvik {

double nextTunnelBackoff(double delay) {
    return std::min(delay * 2, kTunnelBackoffCapSeconds);
}

bool tunnelWaitIsOver(double now, double nextAt) {
    return now + kTunnelTickSeconds / 2 >= nextAt;
}

TunnelSupervisor::TunnelSupervisor(std::optional<std::filesystem::path> executableDir,
                                   std::filesystem::path dataDir, platform::MainQueue& queue,
                                   platform::Clock& clock, Tasks& services, Prepare prepare)
    : executableDir_(std::move(executableDir)),
      dataDir_(std::move(dataDir)),
      queue_(queue),
      clock_(clock),
      services_(services),
      prepare_(std::move(prepare)) {}

bool TunnelSupervisor::up() const {
    std::error_code error;
    return std::filesystem::exists(dataDir_ / "tsnet" / "url", error);
}

void TunnelSupervisor::forgetUp() {
    // A proxy that crashed or was killed leaves its marker behind; left there, it would make every later
    // failure look like an end after coming up (no back-off) and hold back a key change.
    std::error_code error;
    std::filesystem::remove(dataDir_ / "tsnet" / "url", error);
}

void TunnelSupervisor::start() {
    if (!executableDir_) {
        return;
    }
    const std::filesystem::path proxy = *executableDir_ / kTunnelProxyName;
    if (!platform::isExecutableFile(proxy)) {
        return;
    }
    lastKey_ = tunnelKeyHash(dataDir_);
    if (task_) {
        std::erase(services_, task_);  // the very task object, not an equal one
    }
    launchWanted_ = tunnelWantedIn(dataDir_);
    counted_ = false;

    forgetUp();
    // The proxy reads the key from keys.env itself: it is never passed on the command line or in the
    // environment.
    auto task = prepare_(proxy.string(), {plainPath(dataDir_)});
    // A failed launch is not reported; the next tick counts it like a proxy that ended at once.
    std::string ignored;
    task->launch(ignored);
    task_ = task;
    services_.push_back(std::move(task));

    if (!timer_) {
        // The timer belongs to this object and stops when it goes, so no tick can outlive it.
        timer_ = queue_.repeat(kTunnelTickSeconds, [this] { tick(); });
    }
}

void TunnelSupervisor::restartAtOnce() {
    delay_ = kTunnelBackoffStartSeconds;
    nextAt_ = kDistantPast;
    start();
}

void TunnelSupervisor::replace() {
    // A new proxy must not start beside the old one, but the window must not wait for the old one either.
    replacement_ = std::make_unique<Replacement>(Tasks{task_}, clock_, queue_);
    lookAtTheOldProxy();
}

void TunnelSupervisor::lookAtTheOldProxy() {
    if (replacement_->stop.over()) {
        replacement_.reset();
        restartAtOnce();
        return;
    }
    replacement_->looks.postAfter(replacement_->stop.nextLook(kTunnelPollSeconds),
                                  [this] { lookAtTheOldProxy(); });
}

void TunnelSupervisor::tick() {
    if (replacement_) {
        return;  // the replacement under way starts the new proxy itself
    }
    const std::string hash = tunnelKeyHash(dataDir_);
    // Removing or emptying the key is no change: it stops nothing by itself.
    const bool keyChanged = !hash.empty() && hash != lastKey_;
    const bool isUp = up();

    if (task_ && task_->isRunning()) {
        // Once up, the proxy keeps its session; a new key reaches it at its next start.
        if (keyChanged && !isUp) {
            replace();
        }
        return;
    }

    if (task_ && !counted_) {
        counted_ = true;
        if (isUp) {
            delay_ = kTunnelBackoffStartSeconds;
            nextAt_ = clock_.now();
        } else if (launchWanted_) {
            nextAt_ = clock_.now() + delay_;
            delay_ = nextTunnelBackoff(delay_);
        }
        forgetUp();
    }
    if (keyChanged) {
        restartAtOnce();
        return;
    }
    if (!tunnelWantedIn(dataDir_)) {
        return;
    }
    if (tunnelWaitIsOver(clock_.now(), nextAt_)) {
        start();
    }
}

void TunnelSupervisor::stop() {
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
    replacement_.reset();
}

}  // namespace halvik
