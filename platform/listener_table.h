// Which socket takes a TCP connection to 127.0.0.1:PORT, read from the text of the kernel's socket tables
// (/proc/net/tcp and /proc/net/tcp6). A pure rule: ProcNetPortOwners reads the files and calls it.
//
// Linux gives such a connection to a listener bound to 127.0.0.1 itself (an IPv4 socket before an IPv6 one
// bound to ::ffff:127.0.0.1) before one bound to the wildcard (0.0.0.0 before ::); a listener on ::1 or
// on another 127.x address never gets it. The tables do not show IPV6_V6ONLY, so an IPv6 wildcard
// listener is taken to be dual-stack, which can only make the answer more cautious.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace halvik::platform {

// Found (with the uid; the user name is left empty), None, or Unknown when the listeners that would be
// equally chosen belong to different users. Lines that are not a well-formed table row are skipped.
PortHolder loopbackListenerIn(std::string_view tcpTable, std::string_view tcp6Table, int port);

}  // namespace halvik::platform
