// The text of the full-screen log line: rectangles as "{{x, y}, {w, h}}" and the camera strip as the
// shortest decimal that reads back the same, always with a point ("0.0", "32.0", "12.5"). Pure functions;
// MainWindow writes the line on the main thread.
#pragma once

#include <string>

#include "platform/desktop.h"

namespace halvik {

// The setting that remembers full-screen mode for the next start.
inline constexpr const char* kFullScreenKey = "fullScreen";
// Linux screens report no camera housing.
inline constexpr double kCameraStrip = 0.0;

std::string rectangleText(const platform::Rect& rect);
std::string stripText(double points);

// "full screen: window {{…}}, screen {{…}}, camera strip 0.0"
std::string fullScreenLine(const platform::Rect& window, const platform::Rect& screen, double strip);

}  // namespace halvik
