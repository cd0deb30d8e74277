// Process-wide configuration: the backend's port, its home URL and the per-user data directory.
// Computed once by the entry point from the environment, before anything else runs, and read-only
// afterwards. The parsing rules are free functions so that they can be tested on their own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace halvik {

inline constexpr std::int64_t kDefaultPort = 8780;

struct Config {
    std::int64_t port = kDefaultPort;
    std::string home;               // "http://127.0.0.1:<port>/"
    std::filesystem::path dataDir;  // taken as it stands; may be relative
    std::string homeDir = {};       // the user's home directory, for naming folders as "~/…"
    bool developerTools = false;    // HALVIK_DEVTOOLS: the web inspector is on
    // Where the shell keeps what a restart reuses (the last page); never the backend's data directory.
    // Empty: nothing is kept.
    std::filesystem::path stateDir = {};
};

// CRM_PORT: an optional sign, then ASCII digits only, within the signed 64-bit range; no trimming.
// Anything else (including a missing or empty value) gives 8780.
std::int64_t parsePort(std::optional<std::string_view> value);

std::string homeUrl(std::int64_t port);

// False for ports that no TCP connection can use (0, negative, above 65535).
bool portIsUsable(std::int64_t port);

// CRM_DATA_DIR when set and not empty, else "<XDG data home>/Halvik CRM". The XDG data home is
// $XDG_DATA_HOME when it is an absolute path, else "<home>/.local/share".
std::filesystem::path dataDirFrom(std::optional<std::string_view> crmDataDir,
                                  std::optional<std::string_view> xdgDataHome, const std::string& homeDir);

// "<XDG state home>/halvik-crm": $XDG_STATE_HOME when it is an absolute path, else "<home>/.local/state".
std::filesystem::path stateDirFrom(std::optional<std::string_view> xdgStateHome, const std::string& homeDir);

// HALVIK_DEVTOOLS: exactly "1" turns the web inspector on; anything else, or no value, leaves it off.
bool developerToolsWanted(std::optional<std::string_view> value);

// The path as text without a trailing slash ("/" stays "/"): how the data directory is handed to children
// and shown to the user.
std::string plainPath(const std::filesystem::path& path);

// Reads CRM_PORT, CRM_DATA_DIR, XDG_DATA_HOME, XDG_STATE_HOME, HALVIK_DEVTOOLS and the user's home directory.
// A relative data directory is made absolute against the current directory (no tilde expansion, links left as
// they are).
Config configFromEnvironment();

}  // namespace halvik
