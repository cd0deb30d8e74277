// The web view's navigation rules that need no platform: where an address may load. Page applies them to
// the web view's events and commands on the main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvik {

enum class NavigationVerdict {
    Allow,     // loads in the window
    HandOver,  // opened by the desktop's default application, cancelled in the window
    Cancel,    // dropped
    SaveOnly,  // saved through the save dialog if the page offers it as a download, never shown
};

// The backend's own pages (http or https, host exactly "127.0.0.1" as text, port written out and equal
// to `port`) and "about:" pages load in the window, and so do "blob:" addresses of the backend's origin
// (the web reads a blob's origin from the address after "blob:"), which a page makes for its own exports. A
// "data:" address is only ever saved. Other web and mail addresses go to the desktop; anything else (file,
// javascript, other blobs, custom schemes, other schemes at the backend's host and port, unparsable text, no
// address) is dropped, since a page must not make the desktop open local files or programs.
NavigationVerdict navigationVerdict(const std::optional<std::string>& url, std::int64_t port);

// A page of the backend: an http address with host exactly "127.0.0.1" as text and the port `port`.
bool isBackendHttpPage(const std::string& url, std::int64_t port);

// An address the backend answers: http or https, host "127.0.0.1" as written, port `port`. Loading one
// sends the user's cookies to whatever holds that port.
bool isBackendAddress(const std::string& url, std::int64_t port);

// The beginnings of the backend's page addresses as the web view writes them ("http://127.0.0.1:8780/",
// and the https one; without the port where it is the scheme's own).
std::vector<std::string> backendAddressPrefixes(std::int64_t port);

// An http or https address, wherever it points.
bool isWebAddress(const std::string& url);

// The host part of `url`, exactly as written; none when it has none or does not parse.
std::optional<std::string> hostOf(const std::string& url);

}  // namespace halvik
