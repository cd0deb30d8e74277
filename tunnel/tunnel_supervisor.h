// TunnelSupervisor: keeps the tunnel proxy running beside the backend. The hub owns one; the
// backend start calls start() once the backend answers, and from then on a repeating timer calls tick()
// every 10 s. The proxy writes tsnet/url once it is up; the supervisor removes it before each start and
// when it sees the proxy end, so the marker speaks of the current proxy only. A tick restarts an ended
// proxy (at once after it had come up, else after a back-off that doubles up to 5 minutes while the tunnel
// is wanted) and replaces a running proxy that has not come up when the access key changes: SIGTERM, then
// a look every 0.1 s posted to the main queue, SIGKILL after 5 s, and the new proxy once the old one has
// ended (two would share one state folder and one node). One that outlives SIGKILL by 5 s more is stuck in
// the kernel and may never end: the new proxy starts anyway then, rather than leave the tunnel down for
// good (should it fail beside the old one, its end counts like any failure). The loop runs meanwhile, and
// ticks leave the replacement alone. The proxy's task also goes into the shared list
// of children (`services`), so the shutdown stops it without knowing about the tunnel; stop() ends the
// supervision (the timer, and a replacement under way, so no proxy starts after it; stopping the old
// proxy is the caller's). Silent: it logs and shows nothing. Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/child_stop.h"
#include "platform/platform.h"
#include "platform/task_scope.h"

namespace halvik {

inline constexpr const char* kTunnelProxyName = "tsnet-proxy";  // beside the shell's executable
inline constexpr double kTunnelTickSeconds = 10.0;
inline constexpr double kTunnelBackoffStartSeconds = 10.0;
inline constexpr double kTunnelBackoffCapSeconds = 300.0;
inline constexpr double kTunnelGraceSeconds = 5.0;     // after SIGTERM, before SIGKILL
inline constexpr double kTunnelKillWaitSeconds = 5.0;  // after SIGKILL, before the new proxy regardless
inline constexpr double kTunnelPollSeconds = 0.1;

// The back-off after one more counted failure: doubled, at most the cap.
double nextTunnelBackoff(double delay);

// Whether a tick that reads `now` is the first tick at or after `nextAt`. Every wait is a whole number of
// ticks counted from a tick's own reading, but a real timer fires a little early or late, so two readings
// a whole number of ticks apart differ by that much plus or minus a little: half a tick of tolerance
// makes the wait end at the tick it was counted for, never one tick later by chance.
bool tunnelWaitIsOver(double now, double nextAt);

class TunnelSupervisor {
  public:
    using Tasks = std::vector<std::shared_ptr<platform::ChildTask>>;
    // Prepares (does not launch) a child with the shell's standard setting.
    using Prepare = std::function<std::shared_ptr<platform::ChildTask>(
        const std::string& executable, const std::vector<std::string>& arguments)>;

    // Earlier than every real reading of the clock.
    static constexpr double kDistantPast = -std::numeric_limits<double>::infinity();

    // `executableDir` holds the proxy; `dataDir` holds keys.env and tsnet/. `services` must outlive this.
    TunnelSupervisor(std::optional<std::filesystem::path> executableDir, std::filesystem::path dataDir,
                     platform::MainQueue& queue, platform::Clock& clock, Tasks& services, Prepare prepare);
    TunnelSupervisor(const TunnelSupervisor&) = delete;
    TunnelSupervisor& operator=(const TunnelSupervisor&) = delete;

    // Launches the proxy (only when no proxy started here runs) and starts the timer if there is none.
    // Does nothing at all when the proxy executable is missing.
    void start();
    // One tick of the timer.
    void tick();
    // No tick runs after this. The tasks stay in `services` for the caller to stop.
    void stop();

    // State, for the shutdown, the quit question and tests.
    const std::shared_ptr<platform::ChildTask>& task() const { return task_; }
    bool hasTimer() const { return timer_ != nullptr; }
    // A running proxy is being stopped for a new key; the new one starts once it has gone.
    bool replacing() const { return replacement_ != nullptr; }
    const std::string& lastKey() const { return lastKey_; }
    bool launchWanted() const { return launchWanted_; }
    bool counted() const { return counted_; }
    double delay() const { return delay_; }
    double nextAt() const { return nextAt_; }

  private:
    bool up() const;
    void forgetUp();
    void restartAtOnce();
    void replace();
    void lookAtTheOldProxy();

    const std::optional<std::filesystem::path> executableDir_;
    const std::filesystem::path dataDir_;
    platform::MainQueue& queue_;
    platform::Clock& clock_;
    Tasks& services_;
    const Prepare prepare_;

    std::shared_ptr<platform::ChildTask> task_;  // the last start's, launched or not
    std::unique_ptr<platform::Timer> timer_;
    std::string lastKey_;                        // the key hash at the last start; empty without a key
    bool launchWanted_ = false;                  // whether the tunnel was wanted at the last start
    bool counted_ = true;                        // the last proxy's end has been taken into account
    double delay_ = kTunnelBackoffStartSeconds;  // what the next failure costs
    double nextAt_ = kDistantPast;               // the earliest next automatic start

    // The stop of the old proxy, and its posted looks, which end with it.
    struct Replacement {
        Replacement(Tasks old, platform::Clock& clock, platform::MainQueue& queue)
            : stop(std::move(old), clock, kTunnelGraceSeconds, kTunnelKillWaitSeconds), looks(queue) {}
        ChildStop stop;
        platform::TaskScope looks;
    };
    std::unique_ptr<Replacement> replacement_;
};

}  // namespace halvik
