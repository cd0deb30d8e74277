// Rules of the main window that need no platform: the text a frame is saved as in the settings file,
// when a saved frame must be reset before the window returns to full-screen mode, and how a frame is
// fitted to a screen too small for it. Called by MainWindow::build on the main thread; pure functions.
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

// Where a window with `frame` starts on a desktop whose monitors have the work areas `areas`: none when it
// may stay as it is, that is when it fits within the work area it overlaps most and its top strip
// (`stripHeight` pixels) lies on that area from its left end for 200 pixels, where the window buttons and
// the first menu are. Otherwise `frame` shrunk to that area and moved the least that puts it wholly inside.
// None when there is no area, or when `frame` meets none (a frame from a monitor that is gone).
std::optional<platform::Rect> frameFittedToScreen(const platform::Rect& frame,
                                                  const std::vector<platform::Rect>& areas, int stripHeight);

}  // namespace halvik
