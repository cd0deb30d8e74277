// The desktop's button layout as the strip reads it.
#include "platform/window_buttons.h"

#include <gtest/gtest.h>

namespace halvik::platform {
namespace {

constexpr auto kClose = WindowButton::Close;
constexpr auto kMin = WindowButton::Minimize;
constexpr auto kMax = WindowButton::Maximize;

TEST(ButtonLayoutTest, SidesOrderAndWhichButtonsFollowTheLayout) {
    const struct {
        const char* layout;
        ButtonLayout expected;
    } cases[] = {
        {"close,minimize,maximize:", {{kClose, kMin, kMax}, {}}},
        {":minimize,maximize,close", {{}, {kMin, kMax, kClose}}},
        {"menu:minimize,maximize,close", {{}, {kMin, kMax, kClose}}},  // GTK's own default
        {"appmenu:close", {{}, {kClose}}},                             // GNOME's
        {"menu:close", {{}, {kClose}}},
        {"close:maximize", {{kClose}, {kMax}}},
        {"icon,maximize,minimize:", {{kMax, kMin}, {}}},
        {"close,minimize,maximize", {{kClose, kMin, kMax}, {}}},  // no colon: all on the left
        {"", {}},
        {":", {}},
        {"menu:", {}},
        {"close,close:close,minimize", {{kClose}, {kMin}}},  // a button is shown once, where first named
        {"close,,spacer,Maximize:", {{kClose}, {}}},         // names are exact, empty ones skipped
        {" close:", {}},                                     // as GTK reads it: no trimming
        {"close:minimize:maximize", {{kClose}, {}}},         // split at the first colon: one unknown name
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseButtonLayout(c.layout), c.expected) << '"' << c.layout << '"';
    }
}

}  // namespace
}  // namespace halvik::platform
