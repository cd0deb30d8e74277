// Page zoom and printing: the steps, the saved level, and which pages they apply to.
#include "ui/zoom.h"

#include <gtest/gtest.h>

#include "tests/page_rig.h"

namespace halvik {
namespace {

TEST(Zoom, StepsLikeABrowserFrom30To300) {
    std::vector<double> up{30};
    while (zoomedIn(up.back()) != up.back()) {
        up.push_back(zoomedIn(up.back()));
    }
    const std::vector<double> steps{30, 50, 67, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};
    EXPECT_EQ(up, steps);
    std::vector<double> down{300};
    while (zoomedOut(down.back()) != down.back()) {
        down.push_back(zoomedOut(down.back()));
    }
    EXPECT_EQ(down, std::vector<double>(steps.rbegin(), steps.rend()));
}

TEST(Zoom, ALevelBetweenStepsGoesToTheNearerStepThatWay) {
    struct Case {
        double level, in, out;
    };
    const Case cases[] = {{105, 110, 100}, {112.5, 125, 110}, {31, 50, 30}, {299, 300, 250}};
    for (const Case& c : cases) {
        EXPECT_EQ(zoomedIn(c.level), c.in) << c.level;
        EXPECT_EQ(zoomedOut(c.level), c.out) << c.level;
    }
}

TEST(Zoom, SavedLevelIsAPlainNumberFrom30To300) {
    const std::pair<const char*, double> read[] = {
        {"125", 125}, {"30", 30}, {"300", 300}, {"112.5", 112.5}, {"0100", 100}, {"300.0", 300},
    };
    for (const auto& [text, level] : read) {
        EXPECT_EQ(parseZoom(text), level) << text;
    }
    const char* ignored[] = {"",     "abc",  "29.9", "300.5", "0",    "-125", "+125",
                             " 125", "125 ", "125%", "1e2",   "1.25", "inf",  "nan",
                             ".5",   "125.", "1,25", "12 5",  "0x7d", "1000", "99999999999999999999999"};
    for (const char* text : ignored) {
        EXPECT_EQ(parseZoom(text), std::nullopt) << text;
    }
    for (const double level : {30.0, 67.0, 112.5, 300.0}) {
        EXPECT_EQ(parseZoom(zoomText(level)), level);
    }
    EXPECT_EQ(zoomText(125), "125");
}

class PageZoom : public ::testing::Test {
  protected:
    PageZoom() { rig_.page.loadHome(); }
    testing::FakeWebView& view() { return rig_.view(); }
    platform::PageEvents& events() { return rig_.page; }
    std::map<std::string, std::string>& saved() { return rig_.fake.desktop.settingsStore.texts; }
    // The view commits what it shows now, as the real one reports it.
    void commit() { events().pageArriving(*view().current); }

    testing::PageRig rig_;
};

TEST_F(PageZoom, StepsAreSavedAndApplyToTheBackendsPages) {
    ASSERT_EQ(view().current, "http://127.0.0.1:8780/");
    for (int i = 0; i < 2; ++i) {  // 110, then 125
        rig_.page.zoom(ZoomStep::In);
    }
    EXPECT_EQ(view().zoom, 1.25);
    EXPECT_EQ(saved()[kZoomKey], "125");
    rig_.page.zoom(ZoomStep::Out);
    EXPECT_EQ(view().zoom, 1.1);
    EXPECT_EQ(saved()[kZoomKey], "110");
    rig_.page.zoom(ZoomStep::ActualSize);
    EXPECT_EQ(view().zoom, 1.0);
    EXPECT_EQ(saved()[kZoomKey], "100");

    // Ctrl with the wheel takes the same steps.
    events().zoomWheeled(true);
    EXPECT_EQ(view().zoom, 1.1);
    events().zoomWheeled(false);
    events().zoomWheeled(false);
    EXPECT_EQ(view().zoom, 0.9);
    EXPECT_EQ(saved()[kZoomKey], "90");
}

TEST_F(PageZoom, StatusPagesShowAtTheirOwnSizeAndTheLevelComesBackWithTheCRM) {
    saved()[kZoomKey] = "150";
    commit();
    EXPECT_EQ(view().zoom, 1.5);

    // Unzoomed before it loads, and again as it shows (after Back, say).
    auto& effects = rig_.fake.desktop.effects;
    rig_.page.showStatus({StatusKind::NotResponding});
    EXPECT_EQ(std::vector<std::string>(effects.end() - 2, effects.end()),
              (std::vector<std::string>{"zoom 1", "loadHtml"}));
    events().pageArriving("http://127.0.0.1:8780/");
    EXPECT_EQ(view().zoom, 1.5);
    commit();
    EXPECT_EQ(view().zoom, 1.0);
    // Nothing to enlarge or print there: the level stays as it was.
    const std::size_t before = effects.size();
    for (const ZoomStep step : {ZoomStep::In, ZoomStep::Out, ZoomStep::ActualSize}) {
        rig_.page.zoom(step);
    }
    rig_.page.print();
    events().zoomWheeled(true);
    EXPECT_EQ(effects.size(), before);
    EXPECT_EQ(saved()[kZoomKey], "150");

    rig_.page.reload();  // from a status page: the home page
    commit();
    EXPECT_EQ(view().zoom, 1.5);
    rig_.page.print();
    EXPECT_EQ(effects.back(), "print");
}

TEST_F(PageZoom, AnUnreadableSavedLevelIsIgnoredAndReplacedByTheNextStep) {
    for (const char* bad : {"abc", "500", "", "1.5"}) {
        saved()[kZoomKey] = bad;
        commit();
        EXPECT_EQ(view().zoom, 1.0) << bad;
        rig_.page.zoom(ZoomStep::In);
        EXPECT_EQ(saved()[kZoomKey], "110") << bad;
        rig_.page.zoom(ZoomStep::ActualSize);
    }
}

}  // namespace
}  // namespace halvik
