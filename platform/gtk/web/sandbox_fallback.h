// The sandbox's last line: a web process that cannot start under bubblewrap although the trial passed
// (or its pass was remembered). WebKit then ends the program itself, with a fatal GLib error from its
// launcher ("readPIDFromPeer: ...", or the D-Bus proxy's "Failed to ... dbus proxy ..."), so nothing of
// WebKit's tells it apart. Such an error is taken here instead: the remembered pass is forgotten, the
// children started meanwhile (the backend, WebKit's other processes) are ended as at a quit, since a new
// program image would not know them, and the program is started again in place (the same process id,
// arguments and environment, the reason added to it), unconfined for that run; the next start runs the
// trial again. Armed for as long as a sandboxed context lives: a web process started again later (after
// a crash) that fails the same way is better met so than by WebKit's end. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/gtk/web/sandbox_trial.h"

namespace halvik::platform {

// From the moment the context's sandbox is turned on, until the context goes.
void armSandboxFallback(const SandboxTools& tools);
void disarmSandboxFallback();

// Whether `message`, a fatal GLib error, says that WebKit could not start a process under bubblewrap.
bool isSandboxedStartFailure(const std::string& message);

// Why the program image before this one ran unconfined, taken out of the environment so that no child
// inherits it; none when this image was started as usual. Reads the environment: main thread, early.
std::optional<std::string> takeSandboxFallbackReason();

}  // namespace halvik::platform
