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
//
// runBounded runs a short program to its end (a trial), started the same way, from any thread and
// without the main loop: it waits for the end itself, never longer than the run's limit.
#pragma once

#include <cstddef>
#include <string>

#include "platform/platform.h"

namespace halvik::platform {

class SpawningLauncher final : public ProcessLauncher {
  public:
    std::shared_ptr<ChildTask> prepare(ChildSpec spec) override;
};

struct BoundedRun {
    // Its standard output goes to `child.outputFd` (dropped when that is -1) unless readyBytes is set;
    // its standard error is kept.
    ChildSpec child;
    double limitSeconds = 5.0;
    // For a program that says it is ready by writing to its standard output and then runs until that is
    // closed (xdg-dbus-proxy --fd=1): the output is read and closed once this many bytes have come.
    std::size_t readyBytes = 0;
    // Once this descriptor is readable (or its other end is closed), the run is given up at once.
    int cancelFd = -1;
};

struct BoundedRunResult {
    // NotStarted: the program could not run. TimedOut and Cancelled: it was killed and reaped.
    enum class End { NotStarted, Exited, TimedOut, Cancelled };
    End end = End::NotStarted;
    std::string error;  // why it could not run
    ChildExit exit;     // how it ended, for Exited
    std::size_t readyBytesSeen = 0;
    std::string errorOutput;  // the first 4 KiB it wrote to standard error
};

// Runs `run` to its end. The child gets the death signal when the calling thread ends: call it from a
// thread that outlives the call (any thread does, since the call waits for the child).
BoundedRunResult runBounded(const BoundedRun& run);

}  // namespace halvik::platform
