#include "platform/titlebar_area.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace halvik::platform {
namespace {

const char* const kProperties[] = {"x", "y", "width", "height"};

// "12", "10.91": CSS pixels with at most two decimals, as the page's own layout would round them.
std::string cssNumber(int pixels, double zoom) {
    if (!(zoom > 0)) {
        zoom = 1;
    }
    const double css = std::round(pixels / zoom * 100) / 100;
    // Not printf: a Russian locale would write a decimal comma, which neither CSS nor JavaScript reads.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, css).ptr;
    return std::string(text, end);
}

std::string cssPixels(int pixels, double zoom) {
    return cssNumber(pixels, zoom) + "px";
}

}  // namespace

Rect freeStripBand(int stripWidth, int stripHeight, int leftTakenTo, int rightTakenFrom) {
    const int x = std::clamp(leftTakenTo, 0, std::max(stripWidth, 0));
    const int end = std::clamp(rightTakenFrom, x, std::max(stripWidth, x));
    return Rect{x, 0, end - x, std::max(stripHeight, 0)};
}

std::string titlebarAreaScript(const Rect& band, double zoom) {
    const std::pair<const char*, int> properties[] = {
        {"x", band.x}, {"y", band.y}, {"width", band.width}, {"height", band.height}};
    std::string script = "if(!window.opener){const s=document.documentElement.style;";
    for (const auto& [name, pixels] : properties) {
        script +=
            std::string("s.setProperty('--titlebar-area-") + name + "','" + cssPixels(pixels, zoom) + "');";
    }
    return script + "}";
}

std::string noTitlebarAreaScript() {
    std::string script = "if(!window.opener){const s=document.documentElement.style;";
    for (const char* name : kProperties) {
        script += std::string("s.removeProperty('--titlebar-area-") + name + "');";
    }
    return script + "}";
}

std::string bandWatchCall(const Rect& strip, double zoom) {
    return "globalThis.halvikBand?halvikBand.watch(" + cssNumber(strip.x, zoom) + "," +
           cssNumber(strip.y, zoom) + "," + cssNumber(strip.width, zoom) + "," +
           cssNumber(strip.height, zoom) + "):'unknown'";
}

}  // namespace halvik::platform
