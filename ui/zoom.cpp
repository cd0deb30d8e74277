#include "ui/zoom.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace halvik {
namespace {

constexpr std::array<double, 13> kSteps = {30, 50, 67, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};

bool digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

double zoomedIn(double percent) {
    const auto next = std::upper_bound(kSteps.begin(), kSteps.end(), percent);
    return next == kSteps.end() ? percent : *next;
}

double zoomedOut(double percent) {
    const auto next = std::lower_bound(kSteps.begin(), kSteps.end(), percent);
    return next == kSteps.begin() ? percent : *(next - 1);
}

std::optional<double> parseZoom(std::string_view text) {
    const auto point = text.find('.');
    if (!digits(text.substr(0, point)) ||
        (point != std::string_view::npos && !digits(text.substr(point + 1)))) {
        return std::nullopt;
    }
    double percent = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), percent);
    if (error != std::errc() || end != text.data() + text.size() || percent < kSmallestZoom ||
        percent > kLargestZoom) {
        return std::nullopt;
    }
    return percent;
}

std::string zoomText(double percent) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, percent, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

bool showsStatusPage(const std::optional<std::string>& uri) {
    return !uri || uri->starts_with("about:");
}

}  // namespace halvik
