// Page zoom: the steps it moves through, as a browser's do, and the level kept in the settings file. The
// level is a number of percent, saved as decimal text under kZoomKey ("zoomPercent=125"); it applies to the
// backend's pages only, never to a status page. Page::zoom and the page events that apply the level
// are in page.cpp; the rules here are pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvik {

inline constexpr const char* kZoomKey = "zoomPercent";
inline constexpr double kActualSize = 100;
inline constexpr double kSmallestZoom = 30;
inline constexpr double kLargestZoom = 300;

// The next step above `percent` (from 30 to 300: 30, 50, 67, 80, 90, 100, 110, 125, 150, 175, 200, 250,
// 300); a level between two steps, as a hand-edited file may hold, goes to the nearer step in that
// direction. At the end of the range the level stays.
double zoomedIn(double percent);
double zoomedOut(double percent);

// The saved level: a plain decimal number ("125", "112.5"; no sign, exponent or blanks) from 30 to 300.
// Anything else is none, and the page shows at its own size.
std::optional<double> parseZoom(std::string_view text);
// The text parseZoom reads back as `percent`: "125", or "112.5" for a level off the steps.
std::string zoomText(double percent);

// Whether the view shows one of the shell's status pages (or nothing yet) at `uri`, where neither zoom nor
// printing applies: they are documents with no address of their own (about:blank).
bool showsStatusPage(const std::optional<std::string>& uri);

}  // namespace halvik
