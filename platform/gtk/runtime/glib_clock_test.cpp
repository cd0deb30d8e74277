// The real clock measures waits on the monotonic clock: a change of the system's time of day (a step
// back by an hour, say) moves no back-off, grace period or deadline.
#include <gtest/gtest.h>
#include <time.h>

#include <cmath>

#include "platform/gtk/runtime/glib_loop.h"

namespace halvik::platform {
namespace {

double seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

TEST(GLibClock, ReadsTheMonotonicClockNotTheTimeOfDay) {
    GLibClock clock;
    const double monotonic = seconds(CLOCK_MONOTONIC);
    const double reading = clock.now();
    const double wall = seconds(CLOCK_REALTIME);
    EXPECT_LT(std::fabs(reading - monotonic), 1.0);
    // The two clocks are years apart on any running system; the reading must not follow the wall.
    EXPECT_GT(std::fabs(reading - wall), 3600.0);
}

}  // namespace
}  // namespace halvik::platform
