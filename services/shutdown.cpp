#include "services/shutdown.h"

#include <algorithm>

#include "app/app_delegate.h"

namespace halvik {

bool anyRunning(const std::vector<std::shared_ptr<platform::ChildTask>>& tasks) {
    return std::any_of(tasks.begin(), tasks.end(), [](const auto& task) { return task->isRunning(); });
}

void AppDelegate::stopServices() {
    if (tunnelTimer_) {
        tunnelTimer_->invalidate();
        tunnelTimer_.reset();
    }
    // Every child hears SIGTERM before any waiting, so they all wind down within one shared grace.
    for (const auto& task : services_) {
        if (task->isRunning()) {
            task->terminate();
        }
    }
    platform::Clock& clock = platform_.clock;
    const double deadline = clock.now() + kShutdownGraceSeconds;
    while (anyRunning(services_) && clock.now() < deadline) {
        clock.sleep(kShutdownPollSeconds);
    }
    for (const auto& task : services_) {
        if (task->isRunning()) {
            task->kill();
        }
    }
    services_.clear();
}

void AppDelegate::stopServicesOnSigterm() {
    // The watch belongs to this object, so its handler cannot outlive it.
    signalSource_ = platform_.queue.onSigterm([this] {
        stopServices();
        platform_.desktop.settings().flush();
        platform_.application.exit(0);
    });
}

}  // namespace halvik
