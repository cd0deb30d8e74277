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

}  // namespace
}  // namespace halvik
