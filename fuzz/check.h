// Property checks for the fuzz targets: a broken property prints what broke and aborts, so that libFuzzer
// keeps the input as a crash artifact and the run fails.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace halvik::fuzz {

inline void check(bool holds, const char* property, std::string_view detail = {}) {
    if (holds) {
        return;
    }
    std::fprintf(stderr, "property broken: %s\n", property);
    if (!detail.empty()) {
        std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
    }
    std::abort();
}

}  // namespace halvik::fuzz
