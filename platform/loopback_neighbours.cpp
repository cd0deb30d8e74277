#include "platform/loopback_neighbours.h"

#include <glib.h>

#include <array>
#include <string_view>

#include "platform/content_rule_text.h"
#include "platform/glib_ptr.h"

namespace halvik::platform {
namespace {

bool startsWith(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && text.substr(0, start.size()) == start;
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool isLoopbackHost(std::string host) {
    if (!host.empty() && host.back() == '.') {
        host.pop_back();  // "localhost." is localhost
    }
    const GCharPtr lower(g_ascii_strdown(host.c_str(), -1));
    const std::string_view name = lower.get();
    if (name == "localhost" || endsWith(name, ".localhost") || name == "::1" || name == "0.0.0.0") {
        return true;
    }
    if (startsWith(name, "::ffff:")) {  // "::ffff:7f00:1", "::ffff:127.0.0.1"
        const std::string_view mapped = name.substr(7);
        return startsWith(mapped, "7f") || startsWith(mapped, "127.");
    }
    return g_hostname_is_ip_address(lower.get()) && startsWith(name, "127.");
}

// The web schemes a page loads from, each with its web socket.
std::string socketBeginning(const std::string& beginning) {
    if (startsWith(beginning, "https://")) {
        return "wss://" + beginning.substr(8);
    }
    return startsWith(beginning, "http://") ? "ws://" + beginning.substr(7) : std::string{};
}

std::string rule(const std::string& pattern, const char* action, const char* only = "") {
    return std::string(R"({"trigger":{"url-filter":")") + pattern + "\"" + only + R"(},"action":{"type":")" +
           action + R"("}})";
}

}  // namespace

std::optional<std::string> loopbackNeighbour(const std::string& url,
                                             const std::vector<std::string>& backend) {
    // Asked for every load of a page: the backend's own, the usual case, is told first and cheaply.
    for (const auto& beginning : backend) {
        if (startsWith(url, beginning)) {
            return std::nullopt;
        }
    }
    if (url.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    const GUriPtr uri(g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr));
    if (!uri || g_uri_get_host(uri.get()) == nullptr || !isLoopbackHost(g_uri_get_host(uri.get()))) {
        return std::nullopt;
    }
    for (const auto& beginning : backend) {
        const std::string socket = socketBeginning(beginning);
        if (!socket.empty() && startsWith(url, socket)) {
            return std::nullopt;
        }
    }
    const GCharPtr origin(g_uri_join(G_URI_FLAGS_NONE, g_uri_get_scheme(uri.get()), nullptr,
                                     g_uri_get_host(uri.get()), g_uri_get_port(uri.get()), "", nullptr,
                                     nullptr));
    return std::string(origin.get());
}

std::string loopbackCookieRules(const std::vector<std::string>& backend) {
    // Content rules know no alternatives: one rule for each way of writing a loopback host. Addresses reach
    // them in their standard form (lower case, "127.1" written out, IPv6 compressed), a host always
    // followed by ":" or "/".
    static constexpr std::array<const char*, 5> kHosts = {
        R"(127\\.[0-9]+\\.[0-9]+\\.[0-9]+[:/])", R"(([^/:]*\\.)?localhost\\.?[:/])", R"(\\[::1\\])",
        R"(\\[::ffff:7f[0-9a-f:]*\\])", R"(0\\.0\\.0\\.0[:/])"};
    // A frame's own script reads the cookies of its host whatever its port: such frames are refused.
    constexpr const char* kFrames = R"(,"resource-type":["document"],"load-context":["child-frame"])";
    std::string rules;
    for (const char* host : kHosts) {
        const std::string pattern = std::string("^[a-z][-a-z0-9+.]*://([^/@]*@)?") + host;
        rules += (rules.empty() ? "" : ",") + rule(pattern, "block-cookies") + "," +
                 rule(pattern, "block", kFrames);
    }
    // Later rules win.
    for (const auto& beginning : backend) {
        rules += "," + rule(prefixPattern(beginning), "ignore-previous-rules");
        if (const std::string socket = socketBeginning(beginning); !socket.empty()) {
            rules += "," + rule(prefixPattern(socket), "ignore-previous-rules");
        }
    }
    return rules;
}

}  // namespace halvik::platform
