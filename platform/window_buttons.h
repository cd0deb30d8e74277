// Where the window buttons go, read from the desktop's button layout (GTK's "gtk-decoration-layout":
// names separated by commas, a colon between the left end's and the right end's, e.g.
// "close,minimize,maximize:" or "menu:minimize,maximize,close"). A pure rule, so that the strip shows
// what the desktop's other windows show.
#pragma once

#include <string_view>
#include <vector>

namespace halvik::platform {

enum class WindowButton { Close, Minimize, Maximize };

struct ButtonLayout {
    std::vector<WindowButton> start;  // at the strip's left end, in this order
    std::vector<WindowButton> end;    // at its right end
    bool operator==(const ButtonLayout&) const = default;
};

// Names other than close, minimize and maximize ("menu", "appmenu", "icon", spacers, typos) are left out,
// and so is a button named a second time. Without a colon every button goes to the left end. A button not
// named is not shown.
ButtonLayout parseButtonLayout(std::string_view layout);

}  // namespace halvik::platform
