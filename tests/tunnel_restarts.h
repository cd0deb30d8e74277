// Drives the tunnel supervisor through proxy restarts with real processes, for the descriptor test
// (tests/integration/tunnel_restarts_test.cpp) and the memory benchmark (bench/tunnel_restarts.cpp).
// The proxy runs until it is signalled. Restarts alternate between the two ways a proxy goes: the key
// changes while the proxy is not up, so the supervisor stops it and starts a new one; or the proxy dies
// by itself (SIGKILL from here) while it was up, so the next tick starts a new one. The caller says what
// a tick is: the real timer's handler called directly, or the fake queue advanced by one tick. Main thread.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "tests/shell_parts.h"

namespace halvik::testing {

class TunnelRestarts {
  public:
    // Writes the proxy into `binDir` (the shell's executable directory) and a key into `dataDir`.
    TunnelRestarts(const std::filesystem::path& binDir, std::filesystem::path dataDir);

    // One restart through `tick` of `shell` (whose installation names `binDir` and whose proxy runs):
    // an empty string once a new proxy runs, else what went wrong. Then the default main context runs
    // what is ready, as the shell's main loop would (GLib reaps the proxies the shell handed over).
    std::string restart(ShellParts& shell, const std::function<void()>& tick);
    int restarts() const { return restarts_; }

  private:
    void writeKey();

    std::filesystem::path dataDir_;
    int restarts_ = 0;
};

}  // namespace halvik::testing
