#include "platform/window_buttons.h"

#include <algorithm>
#include <optional>

namespace halvik::platform {
namespace {

std::optional<WindowButton> buttonNamed(std::string_view name) {
    if (name == "close") {
        return WindowButton::Close;
    }
    if (name == "minimize") {
        return WindowButton::Minimize;
    }
    if (name == "maximize") {
        return WindowButton::Maximize;
    }
    return std::nullopt;
}

void addButtons(std::string_view names, std::vector<WindowButton>& side, const ButtonLayout& sofar) {
    while (!names.empty()) {
        const auto comma = names.find(',');
        const auto button = buttonNamed(names.substr(0, comma));
        names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
        const auto named = [&](const std::vector<WindowButton>& in) {
            return std::find(in.begin(), in.end(), *button) != in.end();
        };
        if (button && !named(sofar.start) && !named(sofar.end)) {
            side.push_back(*button);
        }
    }
}

}  // namespace

ButtonLayout parseButtonLayout(std::string_view layout) {
    ButtonLayout result;
    // GTK splits at the first colon only: a second one is part of a name on the right.
    const auto colon = layout.find(':');
    addButtons(layout.substr(0, colon), result.start, result);
    if (colon != std::string_view::npos) {
        addButtons(layout.substr(colon + 1), result.end, result);
    }
    return result;
}

}  // namespace halvik::platform
