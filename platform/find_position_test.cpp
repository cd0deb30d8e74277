#include "platform/find_position.h"

#include <gtest/gtest.h>

namespace halvik::platform {
namespace {

TEST(FindPosition, StartsAtTheFirstMatchAndWrapsBothWays) {
    FindPosition position;
    position.counted(3);
    EXPECT_EQ(position.current, 1U);
    const struct {
        bool forward;
        unsigned expected;
    } steps[] = {{true, 2}, {true, 3}, {true, 1}, {false, 3}, {false, 2}, {false, 1}, {false, 3}};
    for (const auto& step : steps) {
        position.step(step.forward);
        EXPECT_EQ(position.current, step.expected) << (step.forward ? "next" : "previous");
    }
}

TEST(FindPosition, NothingFoundStaysAtZeroAndANewCountKeepsAStepStillInRange) {
    FindPosition position;
    position.counted(0);
    position.step(true);
    EXPECT_EQ(position.current, 0U);

    position.counted(5);
    position.step(true);
    position.step(true);
    position.counted(4);  // the page changed under the bar: the third is still there
    EXPECT_EQ(position.current, 3U);
    position.counted(2);  // fewer than the current one: back to the first
    EXPECT_EQ(position.current, 1U);

    position.restart();
    EXPECT_EQ(position.total, 0U);
    position.counted(7);
    EXPECT_EQ(position.current, 1U);
}

TEST(FindPosition, OneMatchStaysTheCurrentOne) {
    FindPosition position;
    position.counted(1);
    position.step(true);
    EXPECT_EQ(position.current, 1U);
    position.step(false);
    EXPECT_EQ(position.current, 1U);
}

}  // namespace
}  // namespace halvik::platform
