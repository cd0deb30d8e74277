// Full screen on the fake platform: the log line's text, fitting the window to the whole monitor, and the
// "fullScreen" setting following each transition.
#include "ui/full_screen.h"

#include <gtest/gtest.h>

#include "tests/page_rig.h"

namespace halvik {
namespace {

TEST(FullScreenText, RectanglesAndTheCameraStripAsTheLogWritesThem) {
    struct RectCase {
        platform::Rect rect;
        const char* text;
    };
    const RectCase rects[] = {
        {{0, 0, 1320, 880}, "{{0, 0}, {1320, 880}}"},
        {{-1600, 27, 1600, 973}, "{{-1600, 27}, {1600, 973}}"},
        {{140, 60, 1, 1}, "{{140, 60}, {1, 1}}"},
    };
    for (const auto& c : rects) {
        EXPECT_EQ(rectangleText(c.rect), c.text);
    }
    struct StripCase {
        double points;
        const char* text;
    };
    const StripCase strips[] = {
        {0.0, "0.0"}, {32.0, "32.0"}, {12.5, "12.5"}, {0.1, "0.1"}, {37.333, "37.333"}};
    for (const auto& c : strips) {
        EXPECT_EQ(stripText(c.points), c.text) << c.points;
    }
    EXPECT_EQ(fullScreenLine({0, 0, 1600, 1000}, {0, 0, 1600, 1000}, 0),
              "full screen: window {{0, 0}, {1600, 1000}}, screen {{0, 0}, {1600, 1000}}, camera strip 0.0");
}

class FullScreenTest : public ::testing::Test {
  protected:
    FullScreenTest() { rig_.build(); }
    testing::FakeWindow& window() { return rig_.fakeWindow(); }
    // The log's lines, one after another.
    std::string log() {
        std::string text;
        for (const auto& line : rig_.notes.lines) {
            text += "[app] " + line + "\n";
        }
        return text;
    }
    std::optional<bool> saved() { return rig_.fake.desktop.settingsStore.boolean("fullScreen"); }

    testing::TempDir temp_;
    testing::WindowRig rig_{temp_ / "data"};
};

TEST_F(FullScreenTest, EnteringFitsTheWindowToTheWholeMonitorLogsItAndRemembersIt) {
    rig_.fake.desktop.monitor = platform::Rect{0, 0, 1600, 1000};
    rig_.window->toggleFullScreen();
    window().listeners.window.windowDidEnterFullScreen();
    EXPECT_EQ(window().frame(), (platform::Rect{0, 0, 1600, 1000}));
    EXPECT_NE(log().find("[app] full screen: window {{0, 0}, {1600, 1000}}, screen {{0, 0}, {1600, 1000}}, "
                         "camera strip 0.0\n"),
              std::string::npos)
        << log();
    EXPECT_EQ(saved(), true);

    rig_.window->toggleFullScreen();
    window().listeners.window.windowDidExitFullScreen();
    EXPECT_EQ(saved(), false);
}

TEST_F(FullScreenTest, AFrameAlreadyEqualToTheMonitorIsLeftAloneButStillLogged) {
    window().setFrame({0, 0, 1600, 1000});
    window().fullScreen = true;
    rig_.fake.desktop.effects.clear();
    window().listeners.window.windowDidEnterFullScreen();
    EXPECT_TRUE(rig_.fake.desktop.effects.empty());
    EXPECT_NE(log().find("full screen: window {{0, 0}, {1600, 1000}}"), std::string::npos);
}

TEST_F(FullScreenTest, AMonitorChangeRefitsOnlyInFullScreen) {
    window().listeners.window.screensChanged();  // windowed: nothing
    EXPECT_EQ(log().find("full screen"), std::string::npos);

    window().fullScreen = true;
    rig_.fake.desktop.monitor = platform::Rect{1600, 0, 2560, 1440};
    window().listeners.window.screensChanged();
    EXPECT_EQ(window().frame(), (platform::Rect{1600, 0, 2560, 1440}));
    EXPECT_NE(log().find("full screen: window {{1600, 0}, {2560, 1440}}, screen {{1600, 0}, {2560, 1440}}"),
              std::string::npos);
}

TEST_F(FullScreenTest, OnNoMonitorNothingIsFittedOrLogged) {
    window().fullScreen = true;
    rig_.fake.desktop.monitor.reset();
    const platform::Rect before = window().frame();
    window().listeners.window.windowDidEnterFullScreen();
    EXPECT_EQ(window().frame(), before);
    EXPECT_EQ(log().find("full screen"), std::string::npos);
    EXPECT_EQ(saved(), true);
}

}  // namespace
}  // namespace halvik
