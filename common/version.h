// The program's one version, set by the build: --version prints it, About shows it, the packages carry it.
#pragma once

#include <string_view>

namespace halvik {

std::string_view programVersion();

}  // namespace halvik
