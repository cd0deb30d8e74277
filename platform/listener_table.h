// Which socket takes a TCP connection to 127.0.0.1:PORT, among the kernel's TCP listeners: given as rows
// (from a sock_diag answer) or as the text of the kernel's socket tables (/proc/net/tcp and
// /proc/net/tcp6). Pure rules: KernelPortOwners asks the kernel and calls them.
//
// Linux gives such a connection to a listener bound to 127.0.0.1 itself (an IPv4 socket before an IPv6 one
// bound to ::ffff:127.0.0.1) before one bound to the wildcard (0.0.0.0 before ::); a listener on ::1 or
// on another 127.x address never gets it. The tables do not show IPV6_V6ONLY, so an IPv6 wildcard
// listener is taken to be dual-stack, which can only make the answer more cautious.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace halvik::platform {

// A TCP socket in the listen state.
struct ListenerRow {
    std::vector<std::uint8_t> address;  // 4 bytes (IPv4) or 16 (IPv6), in network order
    int port = 0;
    uid_t uid = 0;
    friend bool operator==(const ListenerRow&, const ListenerRow&) = default;
};

// Found (with the uid; the user name is left empty), None, or Unknown when the listeners that would be
// equally chosen belong to different users. Rows on other ports are passed over.
PortHolder loopbackListenerAmong(std::span<const ListenerRow> listeners, int port);

// The listeners in the tables' text. Lines that are not a well-formed table row are skipped.
std::vector<ListenerRow> listenersIn(std::string_view tcpTable, std::string_view tcp6Table);

// loopbackListenerAmong on the listeners of both tables.
PortHolder loopbackListenerIn(std::string_view tcpTable, std::string_view tcp6Table, int port);

}  // namespace halvik::platform
