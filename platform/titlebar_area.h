// The free part of the window's top strip, as pages learn it: the band of the strip left over between
// what its left end holds (window buttons, menus) and what its right end holds, in the names installed
// web apps know from Window Controls Overlay (--titlebar-area-x, -y, -width, -height, custom properties
// of the root element). Pure rules; the strip measures, the web view runs the script.
#pragma once

#include <string>

#include "platform/desktop.h"

namespace halvik::platform {

// Widths in the strip's pixels: the strip is `stripWidth` wide and `stripHeight` high; its left end is
// taken up to `leftTakenTo`, its right end from `rightTakenFrom` on. A strip too narrow for both ends
// leaves a band of width 0 where the left end's part stops.
Rect freeStripBand(int stripWidth, int stripHeight, int leftTakenTo, int rightTakenFrom);

// A script that sets the four properties to `band` on the root element, in the page's CSS pixels at page
// zoom `zoom` (1.0: a CSS pixel is a strip pixel). A document with an opener is a pop-up's, which has no
// strip: the script leaves it alone.
std::string titlebarAreaScript(const Rect& band, double zoom);

// A script that takes the four properties away, as a browser without the overlay has none: the page's
// fallbacks apply (the solid strip stands above the page). Pop-ups are left alone as above.
std::string noTitlebarAreaScript();

// A call that gives the shell's band watch (band_watch.h) the strip's area `strip` (in the strip's pixels)
// in the page's CSS pixels at page zoom `zoom`; it answers "taken", "free" or "unknown".
std::string bandWatchCall(const Rect& strip, double zoom);

}  // namespace halvik::platform
