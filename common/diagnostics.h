// Diagnostics: what Help → Copy Diagnostics reports, as plain values. The hub fills it from the parts it
// owns and the platform's report; ui/diagnostics_text.h words it. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime_report.h"

namespace halvik {

struct BackendFacts {
    enum class Origin {
        None,     // no server shown and none started (yet)
        Started,  // the shell started it (launcher.sh)
        Found,    // a server of this user's already answered; the shell started none
    };
    enum class Phase { Idle, Starting, Answering };
    Origin origin = Origin::None;
    std::int64_t port = 0;
    Phase phase = Phase::Idle;
    bool running = false;  // Started: its process is alive
    int restarts = 0;      // Started: started again after it had ended
    std::optional<platform::ProcessMemory> process = std::nullopt;  // Started
};

struct TunnelFacts {
    bool installed = false;  // tsnet-proxy is beside the program
    bool running = false;
    std::optional<platform::ProcessMemory> process = std::nullopt;  // while running
    double backoffSeconds = 0;                                      // what the next failure costs
    double nextStartInSeconds = 0;  // above 0: an ended proxy waits this long to start again
    bool keySet = false;            // keys.env names a key (the key itself is never here)
};

struct Diagnostics {
    std::string version;
    platform::RuntimeReport runtime;
    BackendFacts backend;
    TunnelFacts tunnel;
    std::string dataFolder;  // absolute
    std::string logFile;
    std::vector<std::string> recentNotes;  // the shell's own log lines, oldest first, as noted
};

}  // namespace halvik
