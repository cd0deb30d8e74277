#include "common/config.h"

#include <glib.h>

#include <cstdlib>
#include <limits>
#include <system_error>

namespace halvik {
namespace {

std::optional<std::string_view> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string_view(value);
}

}  // namespace

std::int64_t parsePort(std::optional<std::string_view> value) {
    if (!value || value->empty()) {
        return kDefaultPort;
    }
    std::string_view text = *value;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
        if (text.empty()) {
            return kDefaultPort;
        }
    }
    // Accumulate towards the negative side so that -2^63 fits.
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    std::int64_t accumulated = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return kDefaultPort;
        }
        const int digit = c - '0';
        if (accumulated < (min + digit) / 10) {
            return kDefaultPort;
        }
        accumulated = accumulated * 10 - digit;
    }
    if (negative) {
        return accumulated;
    }
    if (accumulated == min) {
        return kDefaultPort;
    }
    return -accumulated;
}

std::string homeUrl(std::int64_t port) {
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

bool portIsUsable(std::int64_t port) {
    return port >= 1 && port <= 65535;
}

std::filesystem::path dataDirFrom(std::optional<std::string_view> crmDataDir,
                                  std::optional<std::string_view> xdgDataHome, const std::string& homeDir) {
    if (crmDataDir && !crmDataDir->empty()) {
        return std::filesystem::path(std::string(*crmDataDir));
    }
    std::filesystem::path base;
    if (xdgDataHome && !xdgDataHome->empty() && xdgDataHome->front() == '/') {
        base = std::string(*xdgDataHome);
    } else {
        base = std::filesystem::path(homeDir) / ".local" / "share";
    }
    return base / "Halvik CRM";
}

std::filesystem::path stateDirFrom(std::optional<std::string_view> xdgStateHome, const std::string& homeDir) {
    const bool absolute = xdgStateHome && !xdgStateHome->empty() && xdgStateHome->front() == '/';
    const std::filesystem::path base = absolute ? std::filesystem::path(std::string(*xdgStateHome))
                                                : std::filesystem::path(homeDir) / ".local" / "state";
    return base / "halvik-crm";
}

bool developerToolsWanted(std::optional<std::string_view> value) {
    return value == "1";
}

Config configFromEnvironment() {
    Config config;
    config.homeDir = g_get_home_dir();
    config.port = parsePort(environmentValue("CRM_PORT"));
    config.home = homeUrl(config.port);
    // A relative path is taken against the current directory now: children run inside the data directory
    // and must get a path that still names it from there.
    std::error_code error;
    const auto dataDir =
        dataDirFrom(environmentValue("CRM_DATA_DIR"), environmentValue("XDG_DATA_HOME"), config.homeDir);
    config.dataDir = std::filesystem::absolute(dataDir, error);
    if (error) {
        config.dataDir = dataDir;
    }
    config.developerTools = developerToolsWanted(environmentValue("HALVIK_DEVTOOLS"));
    config.stateDir = stateDirFrom(environmentValue("XDG_STATE_HOME"), config.homeDir);
    return config;
}

std::string plainPath(const std::filesystem::path& path) {
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

}  // namespace halvik
