// Navigation: navigationVerdict on any text and port. Whatever the parser makes of the text, nothing but
// a web or mail address goes to the desktop, nothing but a data: address is kept for saving, and nothing
// loads in the window unless a second, independent reading of the text (the web's rules: "\" ends a web
// address's authority, the host is %-decoded; a blob's origin is that of the web address after "blob:")
// also finds host 127.0.0.1 at the backend's port, or it is an about: page.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "ui/navigation.h"

using halvik::NavigationVerdict;
using halvik::fuzz::check;

namespace {

std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result += text[i];
            continue;
        }
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            return std::nullopt;
        }
        result += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    return result;
}

// Whether `url` names host 127.0.0.1 at `port`, read the way a browser reads it. A blob: address names
// what the web address inside it names; inside anything else it has an origin of its own, no host.
bool namesTheBackend(std::string_view url, std::int64_t port) {
    if (lower(url.substr(0, 5)) == "blob:") {
        const std::string_view inside = url.substr(5);
        const std::string scheme = lower(inside.substr(0, inside.find(':')));
        return (scheme == "http" || scheme == "https") && namesTheBackend(inside, port);
    }
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const std::string scheme = lower(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 1);
    if (!rest.starts_with("//")) {
        return false;
    }
    rest.remove_prefix(2);
    // The web's "special" schemes, where "\\" counts as "/".
    const bool special = scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
                         scheme == "ftp" || scheme == "file";
    std::string_view authority = rest.substr(0, rest.find_first_of(special ? "/?#\\" : "/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::optional<std::string_view> written;
    if (const std::size_t c = authority.rfind(':'); c != std::string_view::npos) {
        host = authority.substr(0, c);
        written = authority.substr(c + 1);
    }
    if (percentDecoded(host) != std::optional<std::string>("127.0.0.1")) {
        return false;
    }
    if (!written || written->empty()) {
        return (scheme == "http" && port == 80) || (scheme == "https" && port == 443);
    }
    if (written->find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    const std::size_t first = written->find_first_not_of('0');
    const std::string_view digits = first == std::string_view::npos ? "0" : written->substr(first);
    return digits == std::to_string(port);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::int64_t ports[] = {8780, 80, 443, 1, 65535, 0};
    const std::int64_t port =
        input.ConsumeBool() ? input.PickValueInArray(ports) : input.ConsumeIntegral<std::int64_t>();
    const std::string url = input.ConsumeRemainingBytesAsString();

    const NavigationVerdict verdict = halvik::navigationVerdict(url, port);
    const std::string start = lower(std::string_view(url).substr(0, 7));
    if (verdict == NavigationVerdict::HandOver) {
        check(start.starts_with("http:") || start.starts_with("https:") || start.starts_with("mailto:"),
              "only web and mail addresses go to the desktop", url);
    }
    if (verdict == NavigationVerdict::SaveOnly) {
        check(start.starts_with("data:"), "only data: addresses are kept for saving", url);
    }
    if (verdict == NavigationVerdict::Allow && !start.starts_with("about:")) {
        check(namesTheBackend(url, port), "only the backend's own address loads in the window", url);
        check(start.starts_with("http:") || start.starts_with("https:") || start.starts_with("blob:"),
              "only the web's schemes load from the backend", url);
    }
    return 0;
}
