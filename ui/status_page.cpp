#include "ui/status_page.h"

namespace halvik {
namespace {

constexpr std::string_view kHead =
    "<!doctype html><meta charset=\"utf-8\">\n"
    "<body style=\"margin:0;height:100vh;display:flex;align-items:center;justify-content:center;"
    "font:17px -apple-system;color:#1c2330;background:#f6f7f9;text-align:center;padding:40px;"
    "box-sizing:border-box\">\n"
    "<div>";
constexpr std::string_view kTail = "</div></body>";

static_assert(kHead.size() == 245);

}  // namespace

std::string escapeMessage(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string statusPageDocument(std::string_view text) {
    std::string document(kHead);
    document += escapeMessage(text);
    document += kTail;
    return document;
}

}  // namespace halvik
