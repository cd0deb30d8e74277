// The rule for a page that comes back by itself: after its web process died (in this run), or after the
// shell itself ended abnormally (at the next start). The first death in a while brings the page back in a
// new process; one within a minute of the last shows the not-responding page, so that a page that kills
// its process as it loads cannot keep the window reloading. Only a page of the backend comes back: an
// http address at 127.0.0.1 and the backend's port, as home is; never a status page, never another
// site's. Plain rules: the page applies them on the main thread with the platform's clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace halvik {

// A death this soon after the one before is not answered by bringing the page back.
inline constexpr double kReviveWindowSeconds = 60;

class RevivalRule {
  public:
    // A death at `now` (seconds on the monotonic clock): true when the page is to come back.
    bool reviveAfterDeathAt(double now);

  private:
    std::optional<double> lastDeath_;
};

// Whether the page at `address` may come back, after a death or at the next start.
bool mayComeBack(const std::string& address, std::int64_t port);

}  // namespace halvik
