// The free band of the strip and the script that tells a page where it is.
#include "platform/titlebar_area.h"

#include <gtest/gtest.h>

namespace halvik::platform {
namespace {

TEST(TitlebarAreaTest, TheBandLiesBetweenWhatTheStripsEndsHold) {
    const struct {
        const char* what;
        int width, height, leftTo, rightFrom;
        Rect band;
    } cases[] = {
        {"buttons and menus on the left", 1320, 44, 330, 1320, {330, 0, 990, 44}},
        {"menus left, buttons right", 1320, 44, 250, 1220, {250, 0, 970, 44}},
        {"nothing on the left", 1320, 44, 0, 1220, {0, 0, 1220, 44}},
        {"the two ends meet", 300, 44, 250, 200, {250, 0, 0, 44}},
        {"the left end fills the strip", 200, 44, 250, 200, {200, 0, 0, 44}},
        {"a strip not yet laid out", 0, 0, 0, 0, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(freeStripBand(c.width, c.height, c.leftTo, c.rightFrom), c.band) << c.what;
    }
}

TEST(TitlebarAreaTest, TheScriptSetsTheFourPropertiesInCssPixelsOutsidePopUps) {
    EXPECT_EQ(
        titlebarAreaScript({330, 0, 990, 44}, 1.0),
        "if(!window.opener){const s=document.documentElement.style;"
        "s.setProperty('--titlebar-area-x','330px');s.setProperty('--titlebar-area-y','0px');"
        "s.setProperty('--titlebar-area-width','990px');s.setProperty('--titlebar-area-height','44px');}");
    // Zoomed pages have larger CSS pixels: the same band is fewer of them.
    const std::string zoomed = titlebarAreaScript({330, 0, 990, 44}, 1.1);
    EXPECT_NE(zoomed.find("'--titlebar-area-x','300px'"), std::string::npos) << zoomed;
    EXPECT_NE(zoomed.find("'--titlebar-area-height','40px'"), std::string::npos) << zoomed;
    EXPECT_NE(titlebarAreaScript({0, 0, 1000, 44}, 0.9).find("'--titlebar-area-height','48.89px'"),
              std::string::npos);
    // A zoom WebKit never reports is taken as none rather than dividing by it.
    EXPECT_NE(titlebarAreaScript({0, 0, 10, 44}, 0.0).find("'--titlebar-area-height','44px'"),
              std::string::npos);
}

// The solid strip leaves the page as a browser would: no properties, so the page's fallbacks apply.
TEST(TitlebarAreaTest, TheSolidStripTakesThePropertiesAwayOutsidePopUps) {
    EXPECT_EQ(noTitlebarAreaScript(),
              "if(!window.opener){const s=document.documentElement.style;"
              "s.removeProperty('--titlebar-area-x');s.removeProperty('--titlebar-area-y');"
              "s.removeProperty('--titlebar-area-width');s.removeProperty('--titlebar-area-height');}");
}

TEST(TitlebarAreaTest, TheBandWatchGetsTheStripInCssPixels) {
    EXPECT_EQ(bandWatchCall({0, 0, 1320, 44}, 1.0),
              "globalThis.halvikBand?halvikBand.watch(0,0,1320,44):'unknown'");
    EXPECT_EQ(bandWatchCall({0, 0, 1320, 44}, 1.1),
              "globalThis.halvikBand?halvikBand.watch(0,0,1200,40):'unknown'");
    EXPECT_EQ(bandWatchCall({0, 0, 1000, 44}, 0.9),
              "globalThis.halvikBand?halvikBand.watch(0,0,1111.11,48.89):'unknown'");
    EXPECT_EQ(bandWatchCall({0, 0, 10, 44}, 0.0),
              "globalThis.halvikBand?halvikBand.watch(0,0,10,44):'unknown'");
}

}  // namespace
}  // namespace halvik::platform
