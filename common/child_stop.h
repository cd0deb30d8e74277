// ChildStop: the one way the shell stops a group of its children. Made, it sends SIGTERM to every task
// that runs, in order, and takes one shared grace on the clock; at its end the survivors are sent SIGKILL.
// Each look (over()) tells whether it is done: no task runs any more, or the grace and then the wait after
// SIGKILL (`killWaitSeconds`, none by default) have passed. A killed child is normally gone within
// milliseconds, but one stuck in the kernel may never go; the wait after SIGKILL is for a caller that must
// not start the next child beside it, and its bound keeps that caller from waiting for ever. The caller
// decides how to wait between looks: the shutdown sleeps (stopTasks, blocking the main thread), the tunnel
// supervisor posts the next look to the main queue and lets the loop run. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/platform.h"

namespace halvik {

class ChildStop {
  public:
    using Tasks = std::vector<std::shared_ptr<platform::ChildTask>>;

    ChildStop(Tasks tasks, platform::Clock& clock, double graceSeconds, double killWaitSeconds = 0);

    // True once no task runs, or once the grace and the wait after SIGKILL are over (SIGKILL goes to
    // those still running at the end of the grace).
    bool over();
    // How long to wait before the next look: `pollSeconds`, cut to what is left of the grace (so that
    // SIGKILL comes at its end and not a poll later), then to what is left of the wait after it.
    double nextLook(double pollSeconds);

  private:
    bool anyRuns() const;

    Tasks tasks_;
    platform::Clock& clock_;
    double deadline_;      // of the grace: SIGKILL then
    double killDeadline_;  // of the wait after SIGKILL
    bool killed_ = false;
};

}  // namespace halvik
