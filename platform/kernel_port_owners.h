// KernelPortOwners: the real PortOwners. Asks the kernel at each call which TCP sockets listen: over
// NETLINK_SOCK_DIAG (the listening sockets alone, a fraction of a millisecond), and where netlink cannot be
// used (a kernel without inet_diag, a sandbox that forbids netlink) from the text tables tcp and tcp6 in
// /proc/net, whose printing walks the kernel's whole table of connections. Built with a folder (tests), it
// reads that folder's tables alone. It compares nothing and names no one: the user's name, which may take
// a directory service's answer, is UserNames' to look up.
// A table that cannot be read makes the answer Unknown; a missing tcp6 (no IPv6 in the kernel) counts as
// empty. Any thread; no state.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/platform.h"

namespace halvik::platform {

class KernelPortOwners final : public PortOwners {
  public:
    KernelPortOwners() = default;
    explicit KernelPortOwners(std::filesystem::path tables) : tables_(std::move(tables)) {}
    PortHolder loopbackListener(int port) override;

  private:
    std::optional<std::filesystem::path> tables_;
};

// Each way alone, for the tests and the bench: netlink's answer, Unknown when netlink cannot be used; the
// tables' answer.
PortHolder loopbackListenerOverNetlink(int port);
PortHolder loopbackListenerInTables(const std::filesystem::path& folder, int port);

}  // namespace halvik::platform
