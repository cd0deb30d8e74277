// Pieces of WebKit's content rule JSON. Pure text.
#pragma once

#include <string>
#include <string_view>

namespace halvik::platform {

// A url-filter matching the addresses that begin with `prefix`, written inside a JSON string.
std::string prefixPattern(std::string_view prefix);

}  // namespace halvik::platform
