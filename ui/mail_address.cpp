#include "ui/mail_address.h"

#include <glib.h>

#include <array>
#include <string_view>

#include "platform/glib_ptr.h"

namespace halvik {
namespace {

bool isMessageField(std::string_view encodedName) {
    static constexpr std::array<std::string_view, 6> kFields = {"to",      "cc",   "bcc",
                                                                "subject", "body", "in-reply-to"};
    // Names may be written percent-encoded; one that does not decode is no field of a message.
    const platform::GCharPtr decoded(
        g_uri_unescape_segment(encodedName.data(), encodedName.data() + encodedName.size(), nullptr));
    if (!decoded) {
        return false;
    }
    const std::string_view name = decoded.get();
    for (const auto field : kFields) {
        if (name.size() == field.size() && g_ascii_strncasecmp(name.data(), field.data(), name.size()) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string withMessageFieldsOnly(const std::string& url) {
    constexpr std::string_view kScheme = "mailto:";
    if (url.size() < kScheme.size() ||
        g_ascii_strncasecmp(url.c_str(), kScheme.data(), kScheme.size()) != 0) {
        return url;
    }
    const std::size_t query = url.find('?');
    if (query == std::string::npos) {
        return url;
    }
    // A fragment means nothing to a mail program; it goes with the query it would end.
    const std::string_view fields = std::string_view(url).substr(query + 1, url.find('#', query) - query - 1);
    std::string kept;
    std::size_t start = 0;
    while (start <= fields.size()) {
        const std::size_t end = std::min(fields.find('&', start), fields.size());
        const std::string_view field = fields.substr(start, end - start);
        if (isMessageField(field.substr(0, field.find('=')))) {
            kept += kept.empty() ? "" : "&";
            kept += field;
        }
        start = end + 1;
    }
    return url.substr(0, query) + (kept.empty() ? "" : "?" + kept);
}

}  // namespace halvik
