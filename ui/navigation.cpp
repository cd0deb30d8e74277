#include "ui/navigation.h"

#include <glib.h>

#include <string_view>

#include "platform/glib_ptr.h"

namespace halvik {
namespace {

constexpr const char* kBackendHost = "127.0.0.1";

using platform::GUriPtr;

GUriPtr parse(const std::string& url) {
    // GUri reads a C string: text after a NUL would escape the decision, so such text is no address.
    if (url.find('\0') != std::string::npos) {
        return nullptr;
    }
    // No normalisation: hosts are compared as the text the address holds.
    return GUriPtr(g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr));
}

// The port written in the address. The web view writes addresses in their standard form, which leaves out
// a web scheme's own port: "http://127.0.0.1/" is port 80, so a backend on port 80 stays in the window. Any
// other address without a port has none (-1), and never matches.
int portOf(GUri& uri, const std::string& scheme) {
    const int written = g_uri_get_port(&uri);
    if (written != -1) {
        return written;
    }
    if (scheme == "http") {
        return 80;
    }
    return scheme == "https" ? 443 : -1;
}

// Host "127.0.0.1" as written, at `port`.
bool atBackendHostAndPort(GUri& uri, std::int64_t port) {
    const char* host = g_uri_get_host(&uri);
    // A web view reads "\" as "/" in a web address, so one in what GUri takes for the user name hides
    // another host in front of this one.
    const char* userinfo = g_uri_get_userinfo(&uri);
    const bool hostHidden =
        userinfo != nullptr && std::string_view(userinfo).find('\\') != std::string_view::npos;
    return host != nullptr && !hostHidden && std::string_view(host) == kBackendHost &&
           portOf(uri, g_uri_get_scheme(&uri)) == port;
}

bool isWebScheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https";
}

bool handedToTheDesktop(const char* scheme) {
    const std::string s = scheme != nullptr ? scheme : "";
    return s == "http" || s == "https" || s == "mailto";
}

}  // namespace

bool isBackendHttpPage(const std::string& url, std::int64_t port) {
    const GUriPtr uri = parse(url);
    return uri && std::string_view(g_uri_get_scheme(uri.get())) == "http" && atBackendHostAndPort(*uri, port);
}

bool isBackendAddress(const std::string& url, std::int64_t port) {
    const GUriPtr uri = parse(url);
    return uri && isWebScheme(g_uri_get_scheme(uri.get())) && atBackendHostAndPort(*uri, port);
}

std::vector<std::string> backendAddressPrefixes(std::int64_t port) {
    constexpr std::int64_t kHttpPort = 80;
    constexpr std::int64_t kHttpsPort = 443;
    const std::string host = std::string(kBackendHost);
    const std::string written = ":" + std::to_string(port) + "/";
    return {"http://" + host + (port == kHttpPort ? "/" : written),
            "https://" + host + (port == kHttpsPort ? "/" : written)};
}

bool isWebAddress(const std::string& url) {
    const GUriPtr uri = parse(url);
    return uri && isWebScheme(g_uri_get_scheme(uri.get()));
}

std::optional<std::string> hostOf(const std::string& url) {
    const GUriPtr uri = parse(url);
    if (!uri || g_uri_get_host(uri.get()) == nullptr) {
        return std::nullopt;
    }
    return std::string(g_uri_get_host(uri.get()));
}

NavigationVerdict navigationVerdict(const std::optional<std::string>& url, std::int64_t port) {
    if (!url || url->empty()) {
        return NavigationVerdict::Cancel;
    }
    const GUriPtr uri = parse(*url);
    if (!uri) {
        return NavigationVerdict::Cancel;
    }
    const std::string scheme = g_uri_get_scheme(uri.get());
    if (scheme == "about") {
        return NavigationVerdict::Allow;
    }
    if (scheme == "data") {
        return NavigationVerdict::SaveOnly;
    }
    if (scheme == "blob") {
        // The origin of a blob is that of the web address inside it; any other inside has none.
        const GUriPtr inside = parse(url->substr(url->find(':') + 1));
        const char* insideScheme = inside ? g_uri_get_scheme(inside.get()) : nullptr;
        const bool web = insideScheme != nullptr && isWebScheme(insideScheme);
        return web && atBackendHostAndPort(*inside, port) ? NavigationVerdict::Allow
                                                          : NavigationVerdict::Cancel;
    }
    if (atBackendHostAndPort(*uri, port)) {
        // Only the web's own schemes reach the backend; any other at its host and port (file://, a custom
        // scheme) is no page of it, and no address for the desktop either.
        return isWebScheme(scheme) ? NavigationVerdict::Allow : NavigationVerdict::Cancel;
    }
    return handedToTheDesktop(scheme.c_str()) ? NavigationVerdict::HandOver : NavigationVerdict::Cancel;
}

}  // namespace halvik
