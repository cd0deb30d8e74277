#include "services/shutdown.h"

#include <utility>

#include "common/child_stop.h"

namespace halvik {

void stopTasks(const Tasks& tasks, platform::Clock& clock, double graceSeconds, double pollSeconds) {
    ChildStop stop(tasks, clock, graceSeconds);
    while (!stop.over()) {
        clock.sleep(stop.nextLook(pollSeconds));
    }
}

void Shutdown::watchSigterm(platform::Task quit) {
    sigterm_ = queue_.onSigterm(std::move(quit));
}

void Shutdown::stopChildren() {
    stopTasks(children_.tasks(), clock_, kShutdownGraceSeconds, kShutdownPollSeconds);
    children_.tasks().clear();
}

}  // namespace halvik
