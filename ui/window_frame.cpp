#include "ui/window_frame.h"

#include <algorithm>

#include <charconv>
#include <vector>

namespace halvik {
namespace {

constexpr int kCoordinateMin = -32768;
constexpr int kCoordinateMax = 32767;

std::optional<int> parseInt(std::string_view token) {
    int value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc() || end != token.data() + token.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string frameText(const platform::Rect& frame) {
    return std::to_string(frame.x) + " " + std::to_string(frame.y) + " " + std::to_string(frame.width) + " " +
           std::to_string(frame.height);
}

std::optional<platform::Rect> parseFrameText(std::string_view text) {
    std::vector<int> values;
    while (!text.empty()) {
        const auto blank = text.find(' ');
        const auto token = text.substr(0, blank);
        const auto value = parseInt(token);
        if (!value || *value < kCoordinateMin || *value > kCoordinateMax || values.size() == 4) {
            return std::nullopt;
        }
        values.push_back(*value);
        if (blank == std::string_view::npos) {
            break;
        }
        text.remove_prefix(blank + 1);
        if (text.empty()) {
            return std::nullopt;  // a trailing blank
        }
    }
    if (values.size() != 4 || values[2] <= 0 || values[3] <= 0) {
        return std::nullopt;
    }
    return platform::Rect{values[0], values[1], values[2], values[3]};
}

bool frameTakenFromFullScreen(const platform::Rect& frame, const platform::Rect& visibleScreenFrame) {
    return frame.height >= visibleScreenFrame.height;
}

bool meetsAnyArea(const platform::Rect& frame, const std::vector<platform::Rect>& areas) {
    return std::any_of(areas.begin(), areas.end(), [&](const platform::Rect& area) {
        return frame.x < area.x + area.width && area.x < frame.x + frame.width &&
               frame.y < area.y + area.height && area.y < frame.y + frame.height;
    });
}

}  // namespace halvik
