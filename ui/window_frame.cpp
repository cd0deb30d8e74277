#include "ui/window_frame.h"

#include <algorithm>

#include <charconv>
#include <vector>

namespace halvik {
namespace {

constexpr int kCoordinateMin = -32768;
constexpr int kCoordinateMax = 32767;
// How much of the top strip, from its left end, must be on screen: the window buttons and the first menu.
constexpr int kStripReach = 200;

std::optional<int> parseInt(std::string_view token) {
    int value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc() || end != token.data() + token.size()) {
        return std::nullopt;
    }
    return value;
}

// The number of pixels `a` and `b` share (0 when they do not meet).
long long overlap(const platform::Rect& a, const platform::Rect& b) {
    const long long width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const long long height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return width > 0 && height > 0 ? width * height : 0;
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

std::optional<platform::Rect> frameFittedToScreen(const platform::Rect& frame,
                                                  const std::vector<platform::Rect>& areas, int stripHeight) {
    const auto most = std::max_element(areas.begin(), areas.end(), [&](const auto& a, const auto& b) {
        return overlap(frame, a) < overlap(frame, b);
    });
    if (most == areas.end() || overlap(frame, *most) == 0) {
        return std::nullopt;
    }
    const platform::Rect& area = *most;
    const int right = area.x + area.width;
    const int bottom = area.y + area.height;
    const bool fits = frame.width <= area.width && frame.height <= area.height;
    const bool stripOnArea = area.x <= frame.x && frame.x + std::min(kStripReach, frame.width) <= right &&
                             area.y <= frame.y && frame.y + std::min(stripHeight, frame.height) <= bottom;
    if (fits && stripOnArea) {
        return std::nullopt;
    }
    platform::Rect fitted = frame;
    fitted.width = std::min(frame.width, area.width);
    fitted.height = std::min(frame.height, area.height);
    fitted.x = std::clamp(frame.x, area.x, right - fitted.width);
    fitted.y = std::clamp(frame.y, area.y, bottom - fitted.height);
    return fitted;
}

}  // namespace halvik
