// The kernel's TCP listeners asked for over NETLINK_SOCK_DIAG: a dump of the listening sockets only (IPv4,
// then IPv6), which the kernel answers from its listening hash without walking the established
// connections, as printing /proc/net/tcp does. Used by KernelPortOwners; any thread; no state.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/listener_table.h"

namespace halvik::platform {

// The listeners on `port` in this network namespace (a kernel that does not filter dumps by port gives
// the others as well), or none with `failure` saying why netlink could not answer (no socket, a refused
// request, an error in the answer, no answer within a second).
std::optional<std::vector<ListenerRow>> tcpListenersOverNetlink(int port, std::string& failure);

// One datagram of a dump answer, read into `listeners`: More until the dump's end (NLMSG_DONE) is in it,
// Failed (with `failure`) on an error message or a malformed one. Messages of other sequence numbers
// are passed over.
enum class DumpPart { More, Done, Failed };
DumpPart readDumpPart(std::span<const std::byte> datagram, std::uint32_t sequence,
                      std::vector<ListenerRow>& listeners, std::string& failure);

}  // namespace halvik::platform
