// SpawningLauncher: the real ChildTask, started with fork and execve so that the shell owns the process
// id outright and the child can ask the kernel for SIGTERM when the shell dies without stopping it (a
// crash, SIGKILL, the out-of-memory killer), which posix_spawn cannot arrange. Signals go straight to that
// id with kill(), so a SIGKILL sent right before the shell exits is delivered (GSubprocess sends signals
// from a worker thread). A GLib child watch on the default main context, set at launch, is the reaper
// while the program runs: it reports the end to onEnd()'s listener, and keeps watching after the task is
// dropped; at the program's exit, children that have ended and that the watch has not reaped yet (the
// shutdown waits with the loop blocked) are reaped there, so none is left a zombie for an init that may
// never reap it. isRunning() looks with waitid(WNOWAIT),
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
