// What the platform tells of itself for a support request: the libraries' run-time versions, the display
// server, how the web view draws, whether its web process is confined, and the memory of the processes the
// web engine runs for the shell. Plain values; Desktop::runtimeReport gathers them on the main thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvik::platform {

// How the web view composites its pages.
enum class Compositing {
    EngineDefault,     // WebKit decides (a GPU render node is there)
    OffWithoutGpu,     // off: no GPU render node, software GL would only cost memory
    SetByEnvironment,  // WebKit's own variable decides (`compositingVariable`)
    ChosenByCheck,     // a GPU is there, and the shell's check of the screen chose the way (`drawing`)
};

enum class Sandbox {
    NotKnownYet,  // the web context is not made yet
    On,           // the web process runs under bubblewrap
    Off,          // unconfined (the log says why)
};

// One process and its resident memory (VmRSS), none when it cannot be read (gone, or not ours).
struct ProcessMemory {
    pid_t pid = 0;
    std::optional<std::uint64_t> residentKib;
    bool operator==(const ProcessMemory&) const = default;
};

struct RuntimeReport {
    std::string webkitVersion;  // "2.50.6", as the libraries loaded report themselves
    std::string gtkVersion;
    std::string glibVersion;
    std::string displayServer;  // "X11", "Wayland", or the display's type name
    Compositing compositing = Compositing::EngineDefault;
    std::string compositingVariable = {};  // "WEBKIT_DISABLE_COMPOSITING_MODE=1" for SetByEnvironment
    std::string drawing = {};              // the way pages are drawn and why, as the log says it
    Sandbox sandbox = Sandbox::NotKnownYet;
    ProcessMemory shell;
    std::vector<ProcessMemory> webProcesses;      // the pages' web processes
    std::vector<ProcessMemory> networkProcesses;  // WebKit's network process
};

}  // namespace halvik::platform
