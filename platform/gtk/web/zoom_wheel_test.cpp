// How the wheel's deltas become zoom steps.
#include "platform/gtk/web/zoom_wheel.h"

#include <gtest/gtest.h>

#include <vector>

namespace halvik::platform {
namespace {

TEST(ZoomWheel, NotchesAreStepsAndSmallDeltasAddUpUntilTheTurnChanges) {
    struct Case {
        const char* what;
        std::vector<double> deltas;
        std::vector<int> steps;
    };
    const Case cases[] = {
        {"a notch away, a notch back", {-1, 1}, {1, -1}},
        {"a fast turn", {-3}, {3}},
        {"a touchpad's small deltas", {-0.4, -0.4, -0.4, -0.4, -0.4}, {0, 0, 1, 0, 1}},
        {"what was left goes when the turn changes", {-0.9, 0.5, 0.5}, {0, 0, -1}},
        {"a smooth notch and a half", {1.5, 0.5}, {-1, -1}},
    };
    for (const Case& c : cases) {
        double pending = 0;
        std::vector<int> steps;
        for (const double delta : c.deltas) {
            steps.push_back(ZoomWheel::steps(pending, delta));
        }
        EXPECT_EQ(steps, c.steps) << c.what;
    }
}

}  // namespace
}  // namespace halvik::platform
