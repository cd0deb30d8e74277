// A pop-up window's size from the script's features and the work area.
#include "platform/gtk/window/popup_window.h"

#include <gtest/gtest.h>

namespace halvik::platform {
namespace {

TEST(PopupSize, TheScriptsSizeOrTheDefaultWithinTheWorkArea) {
    const Rect laptop{0, 27, 1366, 741};
    struct Case {
        const char* name;
        PopupFeatures features;
        std::optional<Rect> workArea;
        Size size;
    };
    const Case cases[] = {
        {"asked size", {.width = 500, .height = 400}, laptop, {500, 400}},
        {"no size", {}, laptop, GtkPopupWindow::kDefaultSize},
        {"only a width", {.width = 640}, laptop, {640, 600}},
        {"larger than the screen", {.width = 3000, .height = 2000}, laptop, {1318, 693}},
        {"default on a small screen", {}, Rect{0, 0, 640, 480}, {592, 432}},
        {"no monitor", {.width = 3000, .height = 2000}, std::nullopt, {3000, 2000}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(popupSize(c.features, c.workArea), c.size) << c.name;
    }
}

}  // namespace
}  // namespace halvik::platform
