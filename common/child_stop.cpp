#include "common/child_stop.h"

#include <algorithm>
#include <utility>

namespace halvik {

ChildStop::ChildStop(Tasks tasks, platform::Clock& clock, double graceSeconds, double killWaitSeconds)
    : tasks_(std::move(tasks)), clock_(clock) {
    // Every child hears SIGTERM before any waiting, so they all wind down within one shared grace.
    for (const auto& task : tasks_) {
        if (task->isRunning()) {
            task->terminate();
        }
    }
    deadline_ = clock_.now() + graceSeconds;
    killDeadline_ = deadline_ + killWaitSeconds;
}

bool ChildStop::anyRuns() const {
    return std::any_of(tasks_.begin(), tasks_.end(), [](const auto& task) { return task->isRunning(); });
}

bool ChildStop::over() {
    if (!anyRuns()) {
        return true;
    }
    const double now = clock_.now();
    if (now < deadline_) {
        return false;
    }
    if (!killed_) {
        killed_ = true;
        for (const auto& task : tasks_) {
            if (task->isRunning()) {
                task->kill();
            }
        }
    }
    return now >= killDeadline_ || !anyRuns();
}

double ChildStop::nextLook(double pollSeconds) {
    const double until = killed_ ? killDeadline_ : deadline_;
    return std::max(0.0, std::min(pollSeconds, until - clock_.now()));
}

}  // namespace halvik
