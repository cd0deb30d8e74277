// The backend's start and the wait until it answers: the constants and the rules that need no platform.
// AppDelegate::startServices(), probe() and waitUntilReady() (backend.cpp) run them on the main thread:
// the launch sequence calls startServices() when nothing answers at the home URL, and Reload or Home
// again after the backend it started has ended (backend_end.cpp).
#pragma once

#include <filesystem>
#include <string>

#include "platform/platform.h"

namespace halvik {

inline constexpr const char* kBackendInterpreter = "/bin/bash";
inline constexpr const char* kBackendScript = "launcher.sh";  // in the resource folder
inline constexpr int kReadinessRetries = 200;                 // at most 201 probes in one wait
inline constexpr double kReadinessPauseSeconds = 0.3;         // from a failed answer to the next probe
inline constexpr double kProbeTimeoutSeconds = 1.0;

// True for an existing regular file the current user may execute (following links).
bool isExecutableFile(const std::filesystem::path& path);

// How a child ended, for the log: "exit status 3", "signal 9 (SIGKILL)".
std::string describeExit(const platform::ChildExit& how);

// The data directory as a person would type it: the home directory shortened to "~"
// ("~/.local/share/Halvik CRM"), any other path as it stands.
std::string displayedFolder(const std::filesystem::path& dataDir, const std::string& homeDir);

}  // namespace halvik
