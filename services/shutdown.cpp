#include "services/shutdown.h"

#include <algorithm>

#include "app/app_delegate.h"
#include "services/child_stop.h"

namespace halvik {

bool anyRunning(const Tasks& tasks) {
    return std::any_of(tasks.begin(), tasks.end(), [](const auto& task) { return task->isRunning(); });
}

void stopTasks(const Tasks& tasks, platform::Clock& clock, double graceSeconds, double pollSeconds) {
    ChildStop stop(tasks, clock, graceSeconds);
    while (!stop.over()) {
        clock.sleep(stop.nextLook(pollSeconds));
    }
}

void AppDelegate::stopServices() {
    tunnel_.stop();  // first, so that no tick starts a proxy while the children are stopped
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
