// The rule for handing foreign addresses to the desktop, fed one request after another.
#include "ui/hand_outs.h"

#include <gtest/gtest.h>

#include <string>

namespace halvik {
namespace {

using O = HandOuts::Outcome;

TEST(HandOuts, EachUserActionOpensOneAddressAndTheRestIsNotedOncePerPage) {
    struct Step {
        std::string url;
        std::uint64_t userAction;
        std::uint64_t page;
        O outcome;
    };
    const Step steps[] = {
        {"https://maps.example.com/", 0, 1, O::Note},  // a frame
        {"https://maps.example.com/", 0, 1, O::Quiet},
        {"https://example.com/a", 1, 1, O::Open},
        {"https://example.com/b", 1, 1, O::Note},  // the same click again
        {"https://example.com/b", 1, 1, O::Quiet},
        {"https://example.com/c", 3, 1, O::Open},      // presses that opened nothing are skipped
        {"https://example.com/d", 2, 1, O::Note},      // older than the last that opened
        {"https://maps.example.com/", 0, 2, O::Note},  // the next page
        {"https://example.com/b", 3, 2, O::Note},
        {"https://example.com/a", 4, 2, O::Open},  // noted before, opened now
    };
    HandOuts handOuts;
    for (const auto& step : steps) {
        EXPECT_EQ(handOuts.judge({.url = step.url, .userAction = step.userAction, .page = step.page}),
                  step.outcome)
            << step.url << " action " << step.userAction << " page " << step.page;
    }
}

TEST(HandOuts, APageThatMakesUpAddressesFillsNoMoreThanItsShareOfTheLog) {
    HandOuts handOuts;
    std::size_t notes = 0;
    for (int i = 0; i < 100; ++i) {
        const auto outcome =
            handOuts.judge({.url = "https://example.com/?t=" + std::to_string(i), .page = 7});
        notes += outcome == O::Note ? 1 : 0;
    }
    EXPECT_EQ(notes, HandOuts::kNotesPerPage);
    EXPECT_EQ(handOuts.judge({.url = "https://example.com/", .page = 8}), O::Note);
    EXPECT_EQ(handOuts.judge({.url = "https://example.com/", .userAction = 1, .page = 8}), O::Open);
}

}  // namespace
}  // namespace halvik
