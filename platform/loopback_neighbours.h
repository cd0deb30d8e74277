// Other servers on this computer, as the CRM's pages may reach them. Cookies are not kept apart by port:
// a load from a CRM page to 127.0.0.1 on another port carries the CRM's cookies to whatever listens there,
// another user's server included, and a frame of it reads them. Such loads go without cookies and such
// frames are refused (a WebKit content rule), and the first load of each address is named in the log.
// Pure rules; the web view applies them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace halvik::platform {

// The origin ("http://127.0.0.1:9000") of `url` when it is a loopback address (127.0.0.0/8, localhost and
// its subdomains, [::1], 0.0.0.0, IPv4 mapped into IPv6) at none of the `backend` address beginnings
// (as "http://127.0.0.1:8780/"); none otherwise.
std::optional<std::string> loopbackNeighbour(const std::string& url, const std::vector<std::string>& backend);

// WebKit content rules (the inside of a JSON list, rules separated by commas) that send every load of a
// loopback address without cookies and refuse its frames, then let the loads at the `backend` beginnings
// (and their web sockets) be.
std::string loopbackCookieRules(const std::vector<std::string>& backend);

}  // namespace halvik::platform
