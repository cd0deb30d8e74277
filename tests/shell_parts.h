// ShellParts: the log, the children, the tunnel supervisor and the shutdown, wired as the hub wires them
// but with no window and no backend: for tests and benchmarks of real children and real tunnel proxies.
// Main thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/config.h"
#include "platform/platform.h"
#include "services/app_log.h"
#include "services/child_process.h"
#include "services/shutdown.h"
#include "tunnel/tunnel_supervisor.h"

namespace halvik::testing {

class ShellParts {
  public:
    // `executableDir` holds the tunnel proxy, if any; `logKeeper` is the children's log keeper.
    ShellParts(const Config& config, std::optional<std::filesystem::path> executableDir,
               platform::Platform& platform, std::optional<std::filesystem::path> logKeeper = std::nullopt)
        : config_(config),
          log_(config_.dataDir),
          children_(config_, platform.processes, log_, std::move(logKeeper)),
          tunnel_(std::move(executableDir), config_.dataDir, platform.queue, platform.clock,
                  children_.tasks(),
                  [this](const std::string& executable, const std::vector<std::string>& arguments) {
                      return children_.prepare(executable, arguments);
                  }),
          shutdown_(children_, platform.clock, platform.queue) {}

    void openLog() { log_.open(); }
    void note(const std::string& text) { log_.note(text); }
    std::shared_ptr<platform::ChildTask> process(const std::string& executable,
                                                 const std::vector<std::string>& arguments) {
        return children_.prepare(executable, arguments);
    }
    const Children::Tasks& services() const { return children_.tasks(); }
    TunnelSupervisor& tunnel() { return tunnel_; }
    void startTunnel() { tunnel_.start(); }
    // As a quit does: the supervision first, then every child.
    void stopServices() {
        tunnel_.stop();
        shutdown_.stopChildren();
    }

  private:
    const Config config_;
    AppLog log_;
    Children children_;
    TunnelSupervisor tunnel_;
    Shutdown shutdown_;
};

}  // namespace halvik::testing
