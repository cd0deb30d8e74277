// Helpers for tests that drive real GTK windows in the X session of tests/window/xsession.sh: running
// the main loop until a condition holds (always bounded), real pointer input through xdotool, and
// where a widget lies on the screen. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <initializer_list>
#include <string>

namespace halvik::testing {

// Runs the default main context until `done` holds or `seconds` have passed; true if it held. The bound
// is generous: a loaded machine starts web processes and window managers slowly.
bool runUntil(const std::function<bool()>& done, double seconds = 30);

// Runs xdotool with these arguments and waits for it (at most 10 s); true if it exited 0.
bool xdotool(std::initializer_list<std::string> arguments);

// Clicks the primary button `count` times at this point of the screen.
bool clickAt(int x, int y, int count = 1);

struct Point {
    int x = 0;
    int y = 0;
};

// The screen position of the point (x, y) of `widget`.
Point onScreen(GtkWidget* widget, int x, int y);

}  // namespace halvik::testing
