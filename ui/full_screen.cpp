#include "ui/full_screen.h"

#include <charconv>

#include "app/app_delegate.h"

namespace halvik {
namespace {

// Linux screens report no camera housing.
constexpr double kCameraStrip = 0.0;

}  // namespace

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

void AppDelegate::toggleFullScreen() {
    if (window_) {
        window_->toggleFullScreen();
    }
}

void AppDelegate::windowDidEnterFullScreen() {
    reachTheCamera();
    platform_.desktop.settings().setBoolean(kFullScreenKey, true);
}

void AppDelegate::windowDidExitFullScreen() {
    platform_.desktop.settings().setBoolean(kFullScreenKey, false);
}

void AppDelegate::screensChanged() {
    reachTheCamera();
}

void AppDelegate::reachTheCamera() {
    if (!window_ || !window_->isFullScreen()) {
        return;
    }
    const auto screen = window_->screenFrame();
    if (!screen) {
        return;
    }
    if (window_->frame() != *screen) {
        window_->setFrame(*screen);
    }
    note(fullScreenLine(window_->frame(), *screen, kCameraStrip));
}

}  // namespace halvik
