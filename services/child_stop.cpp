#include "services/child_stop.h"

#include <algorithm>
#include <utility>

namespace halvik {

ChildStop::ChildStop(Tasks tasks, platform::Clock& clock, double graceSeconds)
    : tasks_(std::move(tasks)), clock_(clock) {
    // Every child hears SIGTERM before any waiting, so they all wind down within one shared grace.
    for (const auto& task : tasks_) {
        if (task->isRunning()) {
            task->terminate();
        }
    }
    deadline_ = clock_.now() + graceSeconds;
}

bool ChildStop::over() {
    const bool anyRuns =
        std::any_of(tasks_.begin(), tasks_.end(), [](const auto& task) { return task->isRunning(); });
    if (!anyRuns) {
        return true;
    }
    if (clock_.now() < deadline_) {
        return false;
    }
    for (const auto& task : tasks_) {
        if (task->isRunning()) {
            task->kill();
        }
    }
    return true;
}

double ChildStop::nextLook(double pollSeconds) {
    return std::max(0.0, std::min(pollSeconds, deadline_ - clock_.now()));
}

}  // namespace halvik
