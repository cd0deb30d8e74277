// CRM_PORT: parsePort on any bytes, checked against the rule written out on the text itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/config.h"
#include "fuzz/check.h"

using halvik::fuzz::check;

namespace {

// The decimal text the rule gives `value`: sign kept only for a non-zero negative, no "+", no leading
// zeros. Empty when `value` is not an optional sign and ASCII digits.
std::string canonical(std::string_view value) {
    bool negative = false;
    if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos) {
        return {};
    }
    const std::size_t first = value.find_first_not_of('0');
    const std::string digits = first == std::string_view::npos ? "0" : std::string(value.substr(first));
    return negative && digits != "0" ? "-" + digits : digits;
}

// Whether the canonical text lies within the signed 64-bit range, by comparing digits.
bool fitsInt64(const std::string& text) {
    const bool negative = text.front() == '-';
    const std::string digits = negative ? text.substr(1) : text;
    const std::string limit = negative ? "9223372036854775808" : "9223372036854775807";
    return digits.size() < limit.size() || (digits.size() == limit.size() && digits <= limit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view value(reinterpret_cast<const char*>(data), size);
    const std::int64_t port = halvik::parsePort(value);
    const std::string printed = std::to_string(port);
    const std::string expected = canonical(value);

    if (expected.empty() || !fitsInt64(expected)) {
        check(port == halvik::kDefaultPort, "anything but a sign and digits within 64 bits gives 8780",
              value);
    } else {
        check(printed == expected, "a parsed port prints back as the input's digits", value);
    }
    // Usable exactly when the digits name 1..65535, decided on the text, not on the number.
    const bool usableText = printed.front() != '-' && printed != "0" &&
                            (printed.size() < 5 || (printed.size() == 5 && printed <= "65535"));
    check(halvik::portIsUsable(port) == usableText, "usable means 1 to 65535", printed);
    check(halvik::homeUrl(port) == "http://127.0.0.1:" + printed + "/", "the home URL names the port",
          printed);
    return 0;
}
