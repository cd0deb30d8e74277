// Where a page's new window goes: the table of opening ways, features and addresses.
#include "ui/popup_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace halvik {
namespace {

constexpr std::int64_t kPort = 8780;
const platform::PopupFeatures kNone;  // window.open(url) or a link: every bar there, no size

platform::PopupFeatures sized(int width, int height) {
    // As WebKit reads "width=…,height=…": the bars not named are asked away.
    return {.width = width,
            .height = height,
            .toolbar = false,
            .locationbar = false,
            .menubar = false,
            .statusbar = false,
            .scrollbars = false,
            .resizable = true};
}

TEST(PopupRule, OnlyAScriptsPopUpWithFeaturesToTheBackendGetsAWindow) {
    struct Case {
        const char* name;
        bool byScript;
        bool addressAtOpen;
        std::string url;
        platform::PopupFeatures features;
        PopupPlace place;
        bool written = false;
    };
    const std::string own = "http://127.0.0.1:8780/admin/contact/add/?_popup=1";
    const Case cases[] = {
        {"window.open with a size", true, true, own, sized(800, 500), PopupPlace::OwnWindow},
        {"only a width", true, true, own, {.width = 600}, PopupPlace::OwnWindow},
        {"https at the backend's port", true, true, "https://127.0.0.1:8780/pick", sized(400, 300),
         PopupPlace::OwnWindow},
        {"location bar and toolbar asked away",
         true,
         true,
         own,
         {.toolbar = false, .locationbar = false},
         PopupPlace::OwnWindow},
        {"menu bar asked away", true, true, own, {.menubar = false}, PopupPlace::OwnWindow},
        {"no resizing", true, true, own, {.resizable = false}, PopupPlace::OwnWindow},
        {"only the toolbar asked away", true, true, own, {.toolbar = false}, PopupPlace::InPlace},
        {"window.open without features", true, true, own, kNone, PopupPlace::InPlace},
        {"link with a new-window target", false, true, own, kNone, PopupPlace::InPlace},
        {"link target even with features", false, true, own, sized(800, 500), PopupPlace::InPlace},
        {"empty pop-up given its address later", true, false, own, sized(800, 500), PopupPlace::InPlace},
        {"foreign address", true, true, "https://example.com/login", sized(500, 600), PopupPlace::InPlace},
        {"another port", true, true, "http://127.0.0.1:8781/x", sized(500, 600), PopupPlace::InPlace},
        {"localhost is not the backend", true, true, "http://localhost:8780/x", sized(500, 600),
         PopupPlace::InPlace},
        {"data address", true, true, "data:text/csv,a%2Cb", sized(500, 600), PopupPlace::InPlace},
        {"empty pop-up the script wrote a document into", true, false, "about:blank", kNone,
         PopupPlace::OwnWindow, true},
    };
    for (const auto& c : cases) {
        const platform::PopupRequest request{.navigation = {.url = c.url, .userAction = 1},
                                             .byScript = c.byScript,
                                             .addressAtOpen = c.addressAtOpen,
                                             .written = c.written,
                                             .features = c.features};
        EXPECT_EQ(popupPlace(request, kPort), c.place) << c.name;
    }
}

}  // namespace
}  // namespace halvik
