#include "common/installation.h"

#include <system_error>

namespace halvik {

Installation installationOf(const std::filesystem::path& executable) {
    Installation result;
    if (executable.empty() || !executable.has_parent_path()) {
        return result;
    }
    const std::filesystem::path bin = executable.parent_path();
    result.executableDir = bin;
    result.resourceDir = (bin / ".." / "share" / "halvik-crm").lexically_normal();
    return result;
}

Installation currentInstallation() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return installationOf(executable);
}

}  // namespace halvik
