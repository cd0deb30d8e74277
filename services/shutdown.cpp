#include "services/shutdown.h"

#include <algorithm>

#include "app/app_delegate.h"

namespace halvik {

bool anyRunning(const Tasks& tasks) {
    return std::any_of(tasks.begin(), tasks.end(), [](const auto& task) { return task->isRunning(); });
}

void stopTasks(const Tasks& tasks, platform::Clock& clock, double graceSeconds, double pollSeconds) {
    // Every child hears SIGTERM before any waiting, so they all wind down within one shared grace.
    for (const auto& task : tasks) {
        if (task->isRunning()) {
            task->terminate();
        }
    }
    const double deadline = clock.now() + graceSeconds;
    for (double now = clock.now(); anyRunning(tasks) && now < deadline; now = clock.now()) {
        // The last wait is cut to what is left of the grace, so that SIGKILL comes at its end, not a poll
        // later.
        clock.sleep(std::min(pollSeconds, deadline - now));
    }
    for (const auto& task : tasks) {
        if (task->isRunning()) {
            task->kill();
        }
    }
}

void AppDelegate::stopServices() {
    if (tunnelTimer_) {
        tunnelTimer_->invalidate();
        tunnelTimer_.reset();
    }
    stopTasks(services_, platform_.clock, kShutdownGraceSeconds, kShutdownPollSeconds);
    services_.clear();
}

void AppDelegate::stopServicesOnSigterm() {
    // The watch belongs to this object, so its handler cannot outlive it.
    // A quit that needs no question: the same steps as a confirmed one.
    signalSource_ = platform_.queue.onSigterm([this] {
        applicationWillTerminate();
        platform_.application.exit(0);
    });
}

}  // namespace halvik
