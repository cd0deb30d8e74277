// The tunnel supervisor's constants and its back-off arithmetic. AppDelegate::startTunnel() and
// restartTunnelIfWanted() (tunnel_supervisor.cpp) apply them on the main thread: the backend start calls
// startTunnel() once, and from then on a repeating timer calls restartTunnelIfWanted() every tick.
#pragma once

namespace halvik {

inline constexpr const char* kTunnelProxyName = "tsnet-proxy";  // beside the shell's executable
inline constexpr double kTunnelTickSeconds = 10.0;
inline constexpr double kTunnelBackoffStartSeconds = 10.0;
inline constexpr double kTunnelBackoffCapSeconds = 300.0;
inline constexpr double kTunnelGraceSeconds = 5.0;  // after SIGTERM, before SIGKILL
inline constexpr double kTunnelPollSeconds = 0.1;

// The back-off after one more counted failure: doubled, at most the cap.
double nextTunnelBackoff(double delay);

// Whether a tick that reads `now` is the first tick at or after `nextAt`. Every wait is a whole number of
// ticks counted from a tick's own reading, but a real timer fires a little early or late, so two readings
// a whole number of ticks apart differ by that much plus or minus a little: half a tick of tolerance
// makes the wait end at the tick it was counted for, never one tick later by chance.
bool tunnelWaitIsOver(double now, double nextAt);

}  // namespace halvik
