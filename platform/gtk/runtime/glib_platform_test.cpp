// The real GLib main-loop platform and the libsoup probe, driven by a real main context.
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gtk/runtime/glib_loop.h"
#include "platform/gtk/runtime/soup_probe.h"
#include "tests/loopback_server.h"
#include "tests/test_support.h"

namespace halvik::platform {
namespace {

using testing::waitUntil;

TEST(GLibMainQueue, RunsPostedWorkInOrderAndDelayedWorkLater) {
    GLibMainQueue queue;
    GLibClock clock;
    std::vector<int> order;
    const double start = clock.now();
    double delayedAt = 0;
    queue.postAfter(0.2, [&] {
        order.push_back(3);
        delayedAt = clock.now();
    });
    queue.post([&] { order.push_back(1); });
    queue.post([&] { order.push_back(2); });
    ASSERT_TRUE(waitUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_GE(delayedAt - start, 0.19);
}

TEST(GLibMainQueue, TimerRepeatsUntilInvalidated) {
    GLibMainQueue queue;
    int ticks = 0;
    auto timer = queue.repeat(0.02, [&] { ++ticks; });
    ASSERT_TRUE(waitUntil([&] { return ticks >= 3; }));
    timer->invalidate();
    const int seen = ticks;
    waitUntil([] { return false; }, 0.1);
    EXPECT_EQ(ticks, seen);
}

// Whole-second timers wait for the session's common moment of the second: two armed 0.4 s apart fire
// at the same moment of their seconds (a whole number of seconds apart). The 0.1 s bound is generous for
// a busy machine and far below the 0.4 s that millisecond timers would keep between them.
TEST(GLibMainQueue, WholeSecondTimersFireAtTheSameMomentOfTheSecond) {
    GLibMainQueue queue;
    GLibClock clock;
    std::vector<double> first(2, 0);
    std::vector<std::unique_ptr<Timer>> timers;
    for (std::size_t i = 0; i < first.size(); ++i) {
        timers.push_back(queue.repeat(1.0, [&, i] {
            if (first[i] == 0) {
                first[i] = clock.now();
            }
        }));
        if (i == 0) {
            clock.sleep(0.4);
        }
    }
    ASSERT_TRUE(waitUntil([&] { return first[0] > 0 && first[1] > 0; }));
    const double apart = first[1] - first[0];
    EXPECT_LT(std::abs(apart - std::round(apart)), 0.1) << apart;
}

TEST(GLibMainQueue, SigtermBecomesAMainLoopEvent) {
    GLibMainQueue queue;
    int handled = 0;
    {
        auto watch = queue.onSigterm([&] { ++handled; });
        ::kill(::getpid(), SIGTERM);  // would end the test binary if the watch did not take it
        ASSERT_TRUE(waitUntil([&] { return handled == 1; }));
    }
}

TEST(GLibClock, SleepBlocksForTheGivenTime) {
    GLibClock clock;
    const double before = clock.now();
    clock.sleep(0.1);
    EXPECT_GE(clock.now() - before, 0.099);
}

std::optional<bool> probeOnce(const std::string& url, double timeout, double* took = nullptr) {
    SoupProbe probe;
    GLibClock clock;
    std::optional<bool> result;
    const double start = clock.now();
    probe.get(url, timeout, [&](bool ready) { result = ready; });
    waitUntil([&] { return result.has_value(); }, 10);
    if (took != nullptr) {
        *took = clock.now() - start;
    }
    return result;
}

TEST(SoupProbe, AnyHttpStatusMeansReady) {
    for (int status : {200, 404, 500}) {
        testing::LoopbackServer server(status);
        EXPECT_EQ(probeOnce(server.url(), 1.0), true) << status;
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.requests()[0].rfind("GET / HTTP/1.1\r\n", 0), 0u) << server.requests()[0];
    }
}

TEST(SoupProbe, ARedirectIsAnAnswerAndIsNeverFollowed) {
    // A backend's home that sends the user to its sign-in server: that server may be another one that
    // answers, or one that cannot be reached from here. Either way the backend answered.
    testing::LoopbackServer signIn(200);
    const std::string unreachable =
        "http://127.0.0.1:" + std::to_string(testing::LoopbackServer::closedPort()) + "/login";
    for (const std::string& target : {signIn.url("/login"), unreachable}) {
        testing::LoopbackServer home(302, testing::LoopbackServer::Mode::Answer, "",
                                     "Location: " + target + "\r\n");
        EXPECT_EQ(probeOnce(home.url(), 1.0), true) << target;
        EXPECT_EQ(home.requests().size(), 1u) << target;
    }
    EXPECT_TRUE(signIn.requests().empty()) << signIn.requests()[0];
}

TEST(SoupProbe, RefusedConnectionIsNotReady) {
    double took = 0;
    // A long limit: a refusal must be reported as soon as it happens, not when the limit runs out.
    EXPECT_EQ(probeOnce("http://127.0.0.1:" + std::to_string(testing::LoopbackServer::closedPort()) + "/",
                        5.0, &took),
              false);
    EXPECT_LT(took, 4.0);
}

TEST(SoupProbe, SilentServerTimesOutAfterTheLimit) {
    testing::LoopbackServer server(200, testing::LoopbackServer::Mode::Silent);
    double took = 0;
    EXPECT_EQ(probeOnce(server.url(), 1.0, &took), false);
    EXPECT_GE(took, 0.95);
    EXPECT_LT(took, 3.0);
}

TEST(SoupProbe, UnusablePortIsNotReady) {
    for (const char* url : {"http://127.0.0.1:-5/", "http://127.0.0.1:70000/"}) {
        EXPECT_EQ(probeOnce(url, 1.0), false) << url;
    }
}

TEST(SoupProbe, IgnoresTheProxyEnvironment) {
    testing::LoopbackServer server(200);
    g_setenv("http_proxy", "http://127.0.0.1:1/", TRUE);
    const auto result = probeOnce(server.url(), 1.0);
    g_unsetenv("http_proxy");
    EXPECT_EQ(result, true);
}

TEST(SoupProbe, AskedOnTheSpotItAnswersTheSameWithinItsLimitAndRunsNothingOfTheMainLoop) {
    testing::LoopbackServer answering(200);
    testing::LoopbackServer redirecting(302, testing::LoopbackServer::Mode::Answer, "",
                                        "Location: http://127.0.0.1:1/login\r\n");
    testing::LoopbackServer silent(200, testing::LoopbackServer::Mode::Silent);
    const struct {
        std::string url;
        bool answered;
        double atLeast;  // seconds the answer may take at least: the limit for a silent server
    } cases[] = {
        {answering.url(), true, 0},
        {redirecting.url(), true, 0},
        {"http://127.0.0.1:" + std::to_string(testing::LoopbackServer::closedPort()) + "/", false, 0},
        {silent.url(), false, 0.19},
        {"http://127.0.0.1:70000/", false, 0},
    };
    SoupProbe probe;
    GLibClock clock;
    for (const auto& c : cases) {
        bool mainLoopRan = false;
        g_idle_add(
            +[](gpointer ran) -> gboolean {
                *static_cast<bool*>(ran) = true;
                return G_SOURCE_REMOVE;
            },
            &mainLoopRan);
        const double start = clock.now();
        EXPECT_EQ(probe.answersNow(c.url, 0.2), c.answered) << c.url;
        const double took = clock.now() - start;
        EXPECT_GE(took, c.atLeast) << c.url;
        EXPECT_LT(took, 2.0) << c.url;
        EXPECT_FALSE(mainLoopRan) << c.url;
        waitUntil([&] { return mainLoopRan; }, 5);
    }
    EXPECT_EQ(answering.requests().size(), 1u);
    EXPECT_EQ(redirecting.requests().size(), 1u);
}

}  // namespace
}  // namespace halvik::platform
