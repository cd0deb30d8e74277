// Children: the shell's child processes and the standard setting each starts with: the data directory as
// working directory, the shell's environment with PYTHONUNBUFFERED, CRM_DATA_DIR and CRM_PORT set to the
// shell's values, and its output on the application log, through a pipe of its own read by the log
// (and a log keeper for the time after the shell). The list holds every child the shell owns (the
// backend first, then the tunnel proxy), so the shutdown stops them all without knowing what they are.
// Owned by the hub; main thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/config.h"
#include "platform/platform.h"
#include "services/app_log.h"

namespace halvik {

using Environment = std::vector<std::pair<std::string, std::string>>;

// The current process environment, in order.
Environment currentEnvironment();

// `inherited` with the three variables replaced (or appended) with the values the shell uses.
Environment childEnvironment(Environment inherited, const Config& config);

class Children {
  public:
    using Tasks = std::vector<std::shared_ptr<platform::ChildTask>>;

    // `logKeeper`: the program that keeps a child's output going to the log once the shell is gone.
    Children(const Config& config, platform::ProcessLauncher& launcher, AppLog& log,
             std::optional<std::filesystem::path> logKeeper = std::nullopt)
        : config_(config), launcher_(launcher), log_(log), logKeeper_(std::move(logKeeper)) {}
    Children(const Children&) = delete;
    Children& operator=(const Children&) = delete;

    // A new, unstarted child with the standard setting; not listed yet.
    std::shared_ptr<platform::ChildTask> prepare(const std::string& executable,
                                                 const std::vector<std::string>& arguments);

    // The children the shell owns, in the order they are stopped.
    Tasks& tasks() { return tasks_; }
    const Tasks& tasks() const { return tasks_; }
    bool anyRunning() const;
    bool lists(const std::shared_ptr<platform::ChildTask>& task) const;

  private:
    const Config& config_;
    platform::ProcessLauncher& launcher_;
    AppLog& log_;
    const std::optional<std::filesystem::path> logKeeper_;
    Tasks tasks_;
};

}  // namespace halvik
