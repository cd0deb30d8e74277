#include "common/version.h"

#ifndef HALVIK_VERSION
#error "the build defines HALVIK_VERSION (the project's version)"
#endif

namespace halvik {

std::string_view programVersion() {
    return HALVIK_VERSION;
}

}  // namespace halvik
