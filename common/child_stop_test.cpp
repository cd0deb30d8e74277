// The wait after SIGKILL: none for the shutdown, which ends the shell at the kill whatever the child does,
// and a bounded one for a caller that must not start the next child beside a killed one.
#include "common/child_stop.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "tests/fake_platform.h"

namespace halvik {
namespace {

TEST(ChildStop, WaitsAfterSigkillForTheChildsEndAtMostAsLongAsAsked) {
    const struct {
        const char* name;
        double killWait;
        double sigkillDelay;  // how long the child takes to end after SIGKILL
        double over;          // after SIGTERM
    } cases[] = {
        {"no wait: over at the kill", 0, 10, 1},
        {"over at the first look after the end", 2, 0.55, 1.6},
        {"given up on at the bound", 2, 10, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeQueue queue;
        testing::FakeChild child(queue, {}, {.ignoresSigterm = true, .sigkillDelay = c.sigkillDelay});
        std::string error;
        ASSERT_TRUE(child.launch(error));
        const double start = queue.now();
        ChildStop stop({std::shared_ptr<platform::ChildTask>(&child, [](auto*) {})}, queue, 1, c.killWait);
        for (int looks = 0; !stop.over(); ++looks) {
            ASSERT_LT(looks, 1000);
            queue.sleep(stop.nextLook(0.1));
        }
        EXPECT_NEAR(queue.now() - start, c.over, 1e-6);
        EXPECT_EQ(child.signals, (std::vector<int>{SIGTERM, SIGKILL}));
    }
}

}  // namespace
}  // namespace halvik
