// The sandbox's last line: a web process that cannot start under bubblewrap although the trial passed
// (or its pass was remembered). WebKit then ends the program itself, with a fatal GLib error from its
// launcher ("readPIDFromPeer: ...", or the D-Bus proxy's "Failed to ... dbus proxy ..."), so nothing of
// WebKit's tells it apart. While the first web process of a sandboxed context starts, such an error is
// taken here instead: the remembered pass is forgotten and the program is started again in place (the
// same process id, arguments and environment, the reason added to it), unconfined for that run; the
// next start runs the trial again. The children started meanwhile (the backend, WebKit's other processes)
// are ended first, as at a quit: the new image would not know them. Only while the first web process
// starts; later, WebKit's end stands. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/gtk/web/sandbox_trial.h"

namespace halvik::platform {

// From the moment the context's sandbox is turned on, until the first web process has been followed by
// another (disarmSandboxFallback).
void armSandboxFallback(const SandboxTools& tools);
void disarmSandboxFallback();

// Whether `message`, a fatal GLib error, says that WebKit could not start a process under bubblewrap.
bool isSandboxedStartFailure(const std::string& message);

// Why the program image before this one ran unconfined, taken out of the environment so that no child
// inherits it; none when this image was started as usual. Reads the environment: main thread, early.
std::optional<std::string> takeSandboxFallbackReason();

}  // namespace halvik::platform
