// Stopping every child: the constants of AppDelegate::stopServices() (shutdown.cpp), which the quit and
// the SIGTERM handler run on the main thread, blocking it for at most the grace period and one poll.
#pragma once

#include <memory>
#include <vector>

#include "platform/platform.h"

namespace halvik {

inline constexpr double kShutdownGraceSeconds = 3.0;  // after the last SIGTERM, until SIGKILL
inline constexpr double kShutdownPollSeconds = 0.1;

using Tasks = std::vector<std::shared_ptr<platform::ChildTask>>;

bool anyRunning(const Tasks& tasks);

// A ChildStop (services/child_stop.h) waited for by sleeping: SIGTERM to every running task in order, then
// one shared grace of `graceSeconds` on `clock`, checked every `pollSeconds` and at its end while any runs
// (blocking the main thread), then SIGKILL to the survivors.
void stopTasks(const Tasks& tasks, platform::Clock& clock, double graceSeconds, double pollSeconds);

}  // namespace halvik
