// Shutdown: the end of every child of the shell, on a quit, SIGTERM or a lost display, and the SIGTERM
// watch that starts one. The stop blocks the main thread for at most the grace period and one poll: by
// then the program is leaving, and nothing else may start a child meanwhile (the caller stops the tunnel
// supervision first). Owned by the hub; main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/platform.h"
#include "services/child_process.h"

namespace halvik {

inline constexpr double kShutdownGraceSeconds = 3.0;  // after the last SIGTERM, until SIGKILL
inline constexpr double kShutdownPollSeconds = 0.1;

using Tasks = std::vector<std::shared_ptr<platform::ChildTask>>;

// A ChildStop (common/child_stop.h) waited for by sleeping: SIGTERM to every running task in order, then
// one shared grace of `graceSeconds` on `clock`, checked every `pollSeconds` and at its end while any runs
// (blocking the main thread), then SIGKILL to the survivors.
void stopTasks(const Tasks& tasks, platform::Clock& clock, double graceSeconds, double pollSeconds);

class Shutdown {
  public:
    Shutdown(Children& children, platform::Clock& clock, platform::MainQueue& queue)
        : children_(children), clock_(clock), queue_(queue) {}

    // From now on SIGTERM runs `quit` on the main loop: a quit that needs no question. The watch lives
    // as long as this object, so the handler cannot outlive it.
    void watchSigterm(platform::Task quit);
    bool watchesSigterm() const { return sigterm_ != nullptr; }

    // Stops every listed child within one grace, and empties the list.
    void stopChildren();

  private:
    Children& children_;
    platform::Clock& clock_;
    platform::MainQueue& queue_;
    std::unique_ptr<platform::SignalWatch> sigterm_;
};

}  // namespace halvik
