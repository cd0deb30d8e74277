// The log keeper: a small program (services/log_keeper/main.cpp) started beside each child with the
// log's end of the child's output pipe. It sleeps until the shell is gone and then carries what is
// still written into app.log, so that a child that outlives the shell (it gets SIGTERM then, and may
// take its time over its last lines) neither dies of SIGPIPE nor blocks on a full pipe. It ends with
// the pipe. Main thread only.
#pragma once

#include <filesystem>

#include "platform/platform.h"
#include "platform/unique_fd.h"

namespace halvik {

// The keeper in an installation whose executable folder is `executableDir`:
// <executableDir>/../libexec/halvik-crm/log-keeper.
std::filesystem::path logKeeperIn(const std::filesystem::path& executableDir);

// Starts `keeper` for the pipe `readEnd`, writing to `logPath` once the shell is gone. Nothing happens
// when it is not there: the log is the same while the shell runs, only a child that outlives the shell
// may then lose its last lines.
void startLogKeeper(platform::ProcessLauncher& launcher, const std::filesystem::path& keeper,
                    const std::filesystem::path& logPath, const UniqueFd& readEnd);

}  // namespace halvik
