// The strip's mode as verdicts on the page's top come, within a document and across documents.
#include "platform/strip_mode.h"

#include <gtest/gtest.h>

#include <string>

namespace halvik::platform {
namespace {

// Runs `steps` on a fresh rule: F and T are verdicts (free, taken), N a new document. Returns the modes
// after each verdict: s see-through, S solid.
std::string run(const std::string& steps) {
    StripModeRule rule;
    std::string modes;
    for (const char step : steps) {
        if (step == 'N') {
            rule.newDocument();
            continue;
        }
        rule.judge(step == 'T' ? BandVerdict::Taken : BandVerdict::Free);
        modes += rule.mode() == StripMode::Solid ? 'S' : 's';
    }
    return modes;
}

TEST(StripModeTest, FollowsThePageUntilItKeepsFlipping) {
    const struct {
        const char* what;
        const char* steps;
        const char* modes;
    } cases[] = {
        {"a page that leaves the band free", "FFF", "sss"},
        {"a page with controls under the strip", "TTT", "SSS"},
        {"a single-page app adds a control, then takes it away", "FTTF", "sSSs"},
        {"a page whose layout answers the mode flips twice, then stays solid", "TFTFTF", "SsSSSS"},
        {"the next document may turn again, and starts in the last mode", "TFTFNFTF", "SsSSsSs"},
        {"a new document alone changes nothing", "TNT", "SS"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.steps), c.modes) << c.what;
    }
    StripModeRule rule;
    EXPECT_TRUE(rule.judge(BandVerdict::Taken));
    EXPECT_FALSE(rule.judge(BandVerdict::Taken)) << "no change, nothing to apply";
}

}  // namespace
}  // namespace halvik::platform
