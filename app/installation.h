// Where the running program lies: its executable's folder and the resource folder
// "<executable folder>/../share/halvik-crm" (the install layout; the build tree is laid out the same).
#pragma once

#include "app/app_delegate.h"

namespace halvik {

Installation installationOf(const std::filesystem::path& executable);

// Reads /proc/self/exe.
Installation currentInstallation();

}  // namespace halvik
