// ProcNetPortOwners: the real PortOwners. Reads the kernel's TCP tables (tcp and tcp6 in /proc/net, or in
// the folder given, for tests) at each call. It compares nothing and names no one: the user's name, which
// may take a directory service's answer, is UserNames' to look up.
// A table that cannot be read makes the answer Unknown; a missing tcp6 (no IPv6 in the kernel) counts as
// empty. Any thread; no state.
#pragma once

#include <filesystem>

#include "platform/platform.h"

namespace halvik::platform {

class ProcNetPortOwners final : public PortOwners {
  public:
    explicit ProcNetPortOwners(std::filesystem::path folder = "/proc/net") : folder_(std::move(folder)) {}
    PortHolder loopbackListener(int port) override;

  private:
    std::filesystem::path folder_;
};

}  // namespace halvik::platform
