// watchDisplayLoss: calls back once when the connection to the X server breaks (the server ended or
// crashed), before the process ends. Xlib ends the process after its I/O error handler, and GTK's own
// handler does so at once, so the callback is the last moment to stop the children; it must touch no
// window, since every X call would fail again. GTK's handler then ends the process as before (status 1).
// Installed once GTK has opened the display (the application's start-up), on X11 only: GDK's Wayland
// backend ends the process on a broken compositor connection without a hook, and there the children's
// death signal is what stops them. Main thread only.
#pragma once

#include <functional>

namespace halvik::platform {

// Returns false, doing nothing, when the default display is not an X11 one.
bool watchDisplayLoss(std::function<void()> lost);

}  // namespace halvik::platform
