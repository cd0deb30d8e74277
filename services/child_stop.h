// ChildStop: the one way the shell stops a group of its children. Made, it sends SIGTERM to every task
// that runs, in order, and takes one shared grace on the clock; each look (over()) tells whether it is
// done: no task runs any more, or the grace has passed and the survivors have just been sent SIGKILL. The
// caller decides how to wait between looks: the shutdown sleeps (stopTasks, blocking the main thread), the
// tunnel supervisor posts the next look to the main queue and lets the loop run. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/platform.h"

namespace halvik {

class ChildStop {
  public:
    using Tasks = std::vector<std::shared_ptr<platform::ChildTask>>;

    ChildStop(Tasks tasks, platform::Clock& clock, double graceSeconds);

    // True once no task runs, or once the grace is over (then after SIGKILL to those still running).
    bool over();
    // How long to wait before the next look: `pollSeconds`, cut to what is left of the grace, so that
    // SIGKILL comes at its end and not a poll later.
    double nextLook(double pollSeconds);

  private:
    Tasks tasks_;
    platform::Clock& clock_;
    double deadline_;
};

}  // namespace halvik
