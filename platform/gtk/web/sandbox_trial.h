// Whether the page's web process can run under bubblewrap here. WebKit runs two programs for its sandbox
// (compiled into it; PATH is not searched): bubblewrap around the web process, and xdg-dbus-proxy, itself
// under bubblewrap, between the page and the session bus. When either cannot run, the web process does
// not start (a proxy that fails even ends the program), so both are tried first: bubblewrap in new
// namespaces, then the proxy under it until it says it is ready. A trial that passed is remembered until
// the next boot, so that later starts skip it. Any thread: nothing here reads the environment or uses
// the main loop (defaultSandboxTools excepted).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace halvik::platform {

struct SandboxTools {
    std::filesystem::path bubblewrap = "/usr/bin/bwrap";
    std::filesystem::path dbusProxy = "/usr/bin/xdg-dbus-proxy";
    double trialLimitSeconds = 5.0;  // for each of the two trial runs
    // The private folder where a trial that passed is remembered; empty: nowhere, a trial every time.
    std::filesystem::path memoryFolder = {};
    // Set when this run is to be unconfined whatever a trial would say: why.
    std::optional<std::string> refused = {};
};

// WebKit's tools, remembered in $XDG_RUNTIME_DIR/halvik-crm (nowhere without that folder), refused when
// the program image before this one found that the web process could not start under them
// (sandbox_fallback.h). Reads the environment: main thread.
SandboxTools defaultSandboxTools();

// None when the web process can run under bubblewrap here, otherwise why not. A trial that overruns its
// limit is killed and waited for. Once `cancelFd` is readable the trial is given up (an answer that is
// no longer wanted), with a reason that says so.
std::optional<std::string> sandboxUnavailable(const SandboxTools& tools, int cancelFd = -1);

// What a passed trial is remembered by: this boot, this user, this process's namespaces, both tools as
// they are on disk and the kernel's switches for user namespaces. Empty when the boot cannot be told
// (nothing is remembered then).
std::string sandboxTrialKey(const SandboxTools& tools);

// Forgets a passed trial, so that the next start runs it again.
void forgetSandboxPass(const SandboxTools& tools);

}  // namespace halvik::platform
