// Where the running program lies: its executable's folder and the resource folder
// "<executable folder>/../share/halvik-crm" (the install layout; the build tree is laid out the same).
#pragma once

#include <filesystem>
#include <optional>

namespace halvik {

// Where the program was installed: the resource folder that holds launcher.sh, and the folder of the
// running executable (tsnet-proxy lies beside it).
struct Installation {
    std::optional<std::filesystem::path> resourceDir;
    std::optional<std::filesystem::path> executableDir;
};

Installation installationOf(const std::filesystem::path& executable);

// Reads /proc/self/exe.
Installation currentInstallation();

}  // namespace halvik
