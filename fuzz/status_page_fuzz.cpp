// Status page: statusPageDocument on any message. The fixed head and tail stay intact, the message's part
// holds no "<" and no "&" that does not start an entity, and decoding the two entities gives the message
// back, so no message can add markup to the page.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "ui/status_page.h"

using halvik::fuzz::check;

namespace {

constexpr std::size_t kHeadSize = 245;
constexpr std::string_view kTail = "</div></body>";

std::string decoded(std::string_view body) {
    std::string result;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body.substr(i).starts_with("&amp;")) {
            result += '&';
            i += 4;
        } else if (body.substr(i).starts_with("&lt;")) {
            result += '<';
            i += 3;
        } else {
            check(body[i] != '&' && body[i] != '<', "no bare & or < in the message's part", body);
            result += body[i];
        }
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    static const std::string empty = halvik::statusPageDocument("");
    check(empty.size() == kHeadSize + kTail.size() &&
              empty.starts_with("<!doctype html><meta charset=\"utf-8\">") &&
              empty.ends_with("<div></div></body>"),
          "the empty page is the fixed head and tail");
    const std::string_view head = std::string_view(empty).substr(0, kHeadSize);

    const std::string document = halvik::statusPageDocument(message);
    check(document.starts_with(head), "the head is intact", document);
    check(document.ends_with(kTail), "the tail is intact", document);
    check(document.size() >= head.size() + kTail.size(), "head and tail do not overlap");
    const std::string_view body =
        std::string_view(document).substr(head.size(), document.size() - head.size() - kTail.size());
    check(body == halvik::escapeMessage(message), "the body is the escaped message");
    check(decoded(body) == message, "the page shows the message as it was", message);
    return 0;
}
