#include "services/log_keeper.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"

namespace halvik {

std::filesystem::path logKeeperIn(const std::filesystem::path& executableDir) {
    return executableDir.parent_path() / "libexec" / "halvik-crm" / "log-keeper";
}

void startLogKeeper(platform::ProcessLauncher& launcher, const std::filesystem::path& keeper,
                    const std::filesystem::path& logPath, const UniqueFd& readEnd) {
    if (!readEnd.valid() || !platform::isExecutableFile(keeper)) {
        return;
    }
    const UniqueFd nothing(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    platform::ChildSpec spec;
    spec.executable = keeper.string();
    spec.arguments = {logPath.string()};
    // Not in the data directory, and with none of the shell's environment: no part of the CRM.
    spec.workingDirectory = "/";
    spec.inputFd = readEnd.get();
    spec.outputFd = nothing.get();
    std::string ignored;
    // Its task may go: the child watch reaps it when it ends.
    launcher.prepare(std::move(spec))->launch(ignored);
}

}  // namespace halvik
