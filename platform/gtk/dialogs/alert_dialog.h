// Runs a platform::Alert as a modal GtkMessageDialog over the main window. Called by CRMWindow, main
// thread only.
#pragma once

#include <gtk/gtk.h>

#include "platform/desktop.h"

namespace halvik::platform {

// Shows `alert` and waits for the answer in a nested main loop (other sources, SIGTERM's among them, run
// meanwhile): the index of the chosen button, or -1 when the dialog was closed without one. The dialog is
// gone when this returns. It stays on screen when `parent` is hidden or minimised.
int runAlertDialog(GtkWindow* parent, const Alert& alert);

}  // namespace halvik::platform
