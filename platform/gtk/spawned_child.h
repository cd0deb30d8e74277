// SpawningLauncher: the real ChildTask, started with fork and execve so that the shell owns the process
// id outright and the child can ask the kernel for SIGTERM when the shell dies without stopping it (a
// crash, SIGKILL, the out-of-memory killer), which posix_spawn cannot arrange. Signals go straight to that
// id with kill(), so a SIGKILL sent right before the shell exits is delivered (GSubprocess sends signals
// from a worker thread). A GLib child watch on the default main context, set at launch, is the only
// reaper: it reports the end to onEnd()'s listener, and keeps watching after the task is dropped, so no
// child stays a zombie (the shell's main loop always runs). isRunning() looks with waitid(WNOWAIT),
// without reaping, so it also answers correctly while the main loop is blocked. Main thread only: the
// death signal fires when the forking thread ends.
#pragma once

#include "platform/platform.h"

namespace halvik::platform {

class SpawningLauncher final : public ProcessLauncher {
  public:
    std::shared_ptr<ChildTask> prepare(ChildSpec spec) override;
};

}  // namespace halvik::platform
