#include "platform/gtk/web/download_names.h"

#include <glib.h>

#include <algorithm>

#include "platform/glib_ptr.h"

namespace halvik::platform {
namespace {

// The last part of the address's path, or "download" where it has none.
std::string nameFromUri(std::string_view uri) {
    const std::string address(uri);
    std::string name;
    if (const GUriPtr parsed(g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr)); parsed) {
        const GCharPtr base(g_path_get_basename(g_uri_get_path(parsed.get())));
        const GCharPtr unescaped(g_uri_unescape_string(base.get(), nullptr));
        const char* chosen = unescaped ? unescaped.get() : base.get();
        if (std::string_view(chosen) != "/" && std::string_view(chosen) != ".") {
            name = chosen;
        }
    }
    return name.empty() ? "download" : name;
}

// "download", with the data: address's short media subtype as its extension.
std::string nameForData(std::string_view uri) {
    const std::size_t slash = uri.find('/');
    const std::size_t end = uri.find_first_of(";,", slash);
    std::string subtype(slash == std::string_view::npos || end == std::string_view::npos
                            ? std::string_view()
                            : uri.substr(slash + 1, end - slash - 1));
    subtype = subtype == "plain" ? "txt" : subtype;
    constexpr std::size_t kLongestExtension = 5;
    const bool plain = !subtype.empty() && subtype.size() <= kLongestExtension &&
                       std::all_of(subtype.begin(), subtype.end(), [](char c) { return g_ascii_isalnum(c); });
    if (!plain) {
        return "download";
    }
    const GCharPtr lower(g_ascii_strdown(subtype.c_str(), -1));
    return std::string("download.") + lower.get();
}

// `name` less the extension WebKit may have added to it after the media type ("Lw4+7i7uk=" from
// "Lw4+7i7uk=.csv"); `name` itself when it ends in no such extension.
std::string_view withoutExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return name;
    }
    const std::string_view extension = name.substr(dot + 1);
    const bool short_word =
        !extension.empty() && extension.size() <= 5 &&
        std::all_of(extension.begin(), extension.end(), [](char c) { return g_ascii_isalnum(c); });
    return short_word ? name.substr(0, dot) : name;
}

bool endsWithEither(std::string_view text, std::string_view unescaped, std::string_view tail) {
    return !tail.empty() && (text.ends_with(tail) || unescaped.ends_with(tail));
}

// Whether WebKit made `suggested` from the data: address `uri`, rather than taking the page's own name
// for it (<a download="...">): WebKit's is the text after the address's last "/", with an extension
// added after the media type when that text has none, so the address ends with it.
bool madeFromData(std::string_view uri, std::string_view suggested) {
    const std::string address(uri);
    if (g_ascii_strncasecmp(address.c_str(), "data:", 5) != 0) {
        return false;
    }
    if (suggested.empty()) {
        return true;
    }
    const GCharPtr unescaped(g_uri_unescape_string(address.c_str(), nullptr));
    const std::string_view text = unescaped ? std::string_view(unescaped.get()) : uri;
    return endsWithEither(uri, text, suggested) || endsWithEither(uri, text, withoutExtension(suggested));
}

}  // namespace

std::string offeredDownloadName(std::string_view uri, std::string_view suggested) {
    if (madeFromData(uri, suggested)) {
        return nameForData(uri);
    }
    return suggested.empty() ? nameFromUri(uri) : std::string(suggested);
}

}  // namespace halvik::platform
