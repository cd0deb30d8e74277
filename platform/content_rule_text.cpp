#include "platform/content_rule_text.h"

namespace halvik::platform {

std::string prefixPattern(std::string_view prefix) {
    std::string pattern = "^";
    for (const char c : prefix) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) {
            pattern += "\\\\";
        }
        if (c == '"') {
            pattern += "\\";
        }
        pattern += c;
    }
    return pattern;
}

}  // namespace halvik::platform
