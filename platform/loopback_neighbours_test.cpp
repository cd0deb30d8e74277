// Other servers on this computer: which addresses are theirs, and the rule that keeps the CRM's cookies
// from them.
#include "platform/loopback_neighbours.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace halvik::platform {
namespace {

const std::vector<std::string> kBackend = {"http://127.0.0.1:8780/", "https://127.0.0.1:8780/"};

TEST(LoopbackNeighbours, EveryLoopbackAddressButTheBackendsIsANeighbour) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"http://127.0.0.1:9000/frame", "http://127.0.0.1:9000"},
        {"http://127.0.0.1/img.png", "http://127.0.0.1"},  // port 80
        {"https://127.0.0.1:8781/", "https://127.0.0.1:8781"},
        {"http://127.1.2.3:8780/", "http://127.1.2.3:8780"},  // another address of the loopback net
        {"http://localhost:8780/",
         "http://localhost:8780"},  // another site to cookies, still not the backend
        {"http://LocalHost.:9000/x", "http://LocalHost.:9000"},  // as written: WebKit gives the standard form
        {"http://crm.localhost:9000/", "http://crm.localhost:9000"},
        {"http://[::1]:9000/", "http://[::1]:9000"},
        {"http://[::ffff:7f00:1]:9000/", "http://[::ffff:7f00:1]:9000"},
        {"http://0.0.0.0:9000/", "http://0.0.0.0:9000"},
        {"ws://127.0.0.1:9000/socket", "ws://127.0.0.1:9000"},
        {"http://user@127.0.0.1:9000/", "http://127.0.0.1:9000"},
        // The backend itself, its web sockets too.
        {"http://127.0.0.1:8780/deals", std::nullopt},
        {"ws://127.0.0.1:8780/live", std::nullopt},
        {"wss://127.0.0.1:8780/live", std::nullopt},
        // Not this computer, or no address.
        {"https://example.com/", std::nullopt},
        {"http://127.example.com:9000/", std::nullopt},
        {"http://localhost.example.com/", std::nullopt},
        {"http://10.0.0.1:9000/", std::nullopt},
        {"data:text/plain,x", std::nullopt},
        {"blob:http://127.0.0.1:9000/1f", std::nullopt},  // made in the page: no request leaves
        {"", std::nullopt},
    };
    for (const auto& [url, neighbour] : cases) {
        EXPECT_EQ(loopbackNeighbour(url, kBackend), neighbour) << url;
    }
}

TEST(LoopbackNeighbours, TheRuleWithholdsCookiesAndFramesFromLoopbackAndLetsTheBackendBeLast) {
    const std::string rules = loopbackCookieRules(kBackend);
    const auto cookies = rules.rfind(R"("block-cookies")");
    const auto frames = rules.rfind(R"("block")");
    ASSERT_NE(cookies, std::string::npos);
    ASSERT_NE(frames, std::string::npos);
    const auto last = std::max(cookies, frames);
    for (const char* backend : {R"(^http://127\\.0\\.0\\.1:8780/)", R"(^ws://127\\.0\\.0\\.1:8780/)",
                                R"(^https://127\\.0\\.0\\.1:8780/)", R"(^wss://127\\.0\\.0\\.1:8780/)"}) {
        const auto at = rules.find(std::string(R"({"trigger":{"url-filter":")") + backend +
                                   R"("},"action":{"type":"ignore-previous-rules"}})");
        EXPECT_NE(at, std::string::npos) << backend;
        EXPECT_GT(at, last) << backend;
    }
}

}  // namespace
}  // namespace halvik::platform
