#include "ui/window_frame.h"

#include <gtest/gtest.h>

namespace halvik {
namespace {

using platform::Rect;

TEST(WindowFrame, TextReadsBackAsTheSameFrame) {
    for (const Rect& frame : {Rect{140, 60, 1320, 880}, Rect{-1600, -20, 1, 1}, Rect{0, 0, 32767, 32767}}) {
        EXPECT_EQ(parseFrameText(frameText(frame)), frame) << frameText(frame);
    }
    EXPECT_EQ(frameText({140, 60, 1320, 880}), "140 60 1320 880");
}

TEST(WindowFrame, RejectsAnythingButFourIntegersWithAPositiveSize) {
    const char* rejected[] = {
        "",
        "140 60 1320",
        "140 60 1320 880 5",
        "140 60 1320 880 ",
        " 140 60 1320 880",
        "140  60 1320 880",
        "140,60,1320,880",
        "140 60 1320.5 880",
        "140 60 +1320 880",
        "140 60 0 880",
        "140 60 1320 -880",
        "140 60 99999999999 880",
        "40000 60 1320 880",
        "{{140, 60}, {1320, 880}}",
        "x y w h",
    };
    for (const char* text : rejected) {
        EXPECT_EQ(parseFrameText(text), std::nullopt) << '"' << text << '"';
    }
}

TEST(WindowFrame, FrameAsTallAsTheWorkAreaCameFromFullScreen) {
    const Rect workArea{0, 27, 1600, 973};
    EXPECT_TRUE(frameTakenFromFullScreen({0, 0, 1600, 1000}, workArea));
    EXPECT_TRUE(frameTakenFromFullScreen({100, 27, 800, 973}, workArea));
    EXPECT_FALSE(frameTakenFromFullScreen({100, 27, 1600, 972}, workArea));
}

TEST(WindowFrame, FittedToTheWorkAreaOnlyWhenTooLargeOrItsStripIsOffIt) {
    struct Case {
        const char* what;
        Rect frame;
        std::vector<Rect> areas;
        std::optional<Rect> fitted;
    };
    const Rect laptop{0, 0, 1366, 768};
    const Rect withPanel{0, 27, 1600, 973};
    const Rect scaled{0, 0, 800, 500};  // 1600x1000 at scale 2, in the window's own units
    const Case cases[] = {
        // Where it fits the centred or saved frame stays as it is.
        {"fits, centred", {140, 60, 1320, 880}, {{0, 0, 1600, 1000}}, std::nullopt},
        {"fits exactly", {0, 27, 1600, 973}, {withPanel}, std::nullopt},
        {"lower part below the bottom", {100, 700, 800, 600}, {laptop}, std::nullopt},
        {"right part off the right edge", {1000, 100, 800, 600}, {laptop}, std::nullopt},
        {"strip's reach just on screen", {1166, 100, 800, 600}, {laptop}, std::nullopt},
        {"narrower than the reach", {1266, 100, 100, 100}, {laptop}, std::nullopt},
        // First start on small screens: the centred default size, shrunk and moved to fit.
        {"first start, 1366x768", {23, -56, 1320, 880}, {laptop}, Rect{23, 0, 1320, 768}},
        {"first start, scaled 2x", {-260, -190, 1320, 880}, {scaled}, Rect{0, 0, 800, 500}},
        {"first start, panel on top", {23, -42, 1320, 880}, {{0, 27, 1366, 741}}, Rect{23, 27, 1320, 741}},
        // Saved frames.
        {"larger than the area", {-50, 10, 2000, 1500}, {laptop}, Rect{0, 0, 1366, 768}},
        {"strip above the top", {100, -20, 800, 600}, {laptop}, Rect{100, 0, 800, 600}},
        {"strip under a top panel", {100, 10, 800, 600}, {withPanel}, Rect{100, 27, 800, 600}},
        {"strip below the bottom", {100, 740, 800, 600}, {laptop}, Rect{100, 168, 800, 600}},
        {"left end off the left edge", {-10, 100, 800, 600}, {laptop}, Rect{0, 100, 800, 600}},
        {"strip's reach off the right edge", {1167, 100, 800, 600}, {laptop}, Rect{566, 100, 800, 600}},
        {"only higher than the area", {100, 100, 800, 900}, {laptop}, Rect{100, 0, 800, 768}},
        // Two monitors: the one the window lies on most.
        {"on the second monitor, fits", {1500, 100, 800, 600}, {laptop, {1366, 0, 1920, 1080}}, std::nullopt},
        {"on the second monitor, too tall",
         {1500, -50, 800, 1200},
         {laptop, {1366, 0, 1920, 1080}},
         Rect{1500, 0, 800, 1080}},
        {"mostly on the small one",
         {-100, 100, 1300, 600},
         {laptop, {1366, 0, 1920, 1080}},
         Rect{0, 100, 1300, 600}},
        // Nothing to fit to.
        {"no monitor", {23, -56, 1320, 880}, {}, std::nullopt},
        {"on no monitor", {3000, 100, 800, 600}, {laptop}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto fitted = frameFittedToScreen(c.frame, c.areas, 44);
        EXPECT_EQ(fitted, c.fitted) << c.what << ": " << (fitted ? frameText(*fitted) : "none");
        if (fitted) {
            // A fitted frame is left alone the next time.
            EXPECT_EQ(frameFittedToScreen(*fitted, c.areas, 44), std::nullopt) << c.what;
        }
    }
}

}  // namespace
}  // namespace halvik
