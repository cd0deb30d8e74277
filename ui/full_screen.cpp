#include "ui/full_screen.h"

#include <charconv>

namespace halvik {

std::string rectangleText(const platform::Rect& r) {
    return "{{" + std::to_string(r.x) + ", " + std::to_string(r.y) + "}, {" + std::to_string(r.width) + ", " +
           std::to_string(r.height) + "}}";
}

std::string stripText(double points) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, points);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".eEn") == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::string fullScreenLine(const platform::Rect& window, const platform::Rect& screen, double strip) {
    return "full screen: window " + rectangleText(window) + ", screen " + rectangleText(screen) +
           ", camera strip " + stripText(strip);
}

}  // namespace halvik
