// Rules of the main window that need no platform: the text a frame is saved as in the settings file, and
// when a saved frame must be reset before the window returns to full-screen mode. Called by
// AppDelegate::buildWindow on the main thread; pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"

namespace halvik {

// A frame is saved as four decimal integers separated by single blanks: "x y width height", the window's
// content area on the desktop in pixels (top-left corner, then size), e.g. "140 60 1320 880".
std::string frameText(const platform::Rect& frame);

// The frame in `text`, or none unless it is exactly four integers separated by blanks, with a positive
// width and height and every value within the X11 coordinate range.
std::optional<platform::Rect> parseFrameText(std::string_view text);

// A frame at least as tall as the work area was taken over from full-screen mode: leaving full-screen
// mode later would return to a window that fills the screen, so it is reset to the first-start size.
bool frameTakenFromFullScreen(const platform::Rect& frame, const platform::Rect& visibleScreenFrame);

// Whether `frame` shares at least one pixel with one of `areas`.
bool meetsAnyArea(const platform::Rect& frame, const std::vector<platform::Rect>& areas);

}  // namespace halvik
