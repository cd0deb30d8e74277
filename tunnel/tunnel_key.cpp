#include "tunnel/tunnel_key.h"

#include <glib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "common/file_contents.h"

namespace halvik {
namespace {

bool isWhiteSpace(char32_t c) {
    return c == U'\t' || g_unichar_type(c) == G_UNICODE_SPACE_SEPARATOR;
}

bool isValueWrapping(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'"' || c == U'\'';
}

bool isLineBreak(char32_t c) {
    switch (c) {
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x85:
        case 0x2028:
        case 0x2029:
            return true;
        default:
            return false;
    }
}

template <typename Member>
std::u32string_view trim(std::u32string_view text, Member member) {
    while (!text.empty() && member(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && member(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// g_utf8_validate() refuses NUL bytes, which are valid UTF-8: check the pieces between them.
bool isValidUtf8(std::string_view text) {
    while (true) {
        const std::size_t nul = text.find('\0');
        const std::string_view piece = text.substr(0, nul);
        if (!g_utf8_validate(piece.data(), static_cast<gssize>(piece.size()), nullptr)) {
            return false;
        }
        if (nul == std::string_view::npos) {
            return true;
        }
        text.remove_prefix(nul + 1);
    }
}

using Decoded = SecretVector<char32_t>;

// `text` must be valid UTF-8.
Decoded decode(std::string_view text) {
    Decoded result;
    result.reserve(text.size());
    const char* end = text.data() + text.size();
    for (const char* p = text.data(); p < end; p = g_utf8_next_char(p)) {
        result.push_back(g_utf8_get_char(p));
    }
    return result;
}

SecretText encode(std::u32string_view text) {
    SecretText result;
    result.reserve(text.size() * 4);
    char bytes[6];
    for (char32_t c : text) {
        result.append(std::string_view(bytes, static_cast<std::size_t>(g_unichar_to_utf8(c, bytes))));
    }
    explicit_bzero(bytes, sizeof bytes);
    return result;
}

}  // namespace

SecretText parseTunnelKey(std::string_view fileContent) {
    if (!isValidUtf8(fileContent)) {
        return {};
    }
    const Decoded decoded = decode(fileContent);
    std::u32string_view text(decoded.data(), decoded.size());
    if (text.starts_with(U'\uFEFF')) {
        text.remove_prefix(1);
    }
    // Empty pieces are dropped, so a CR LF pair splits like one separator.
    while (!text.empty()) {
        std::size_t length = 0;
        while (length < text.size() && !isLineBreak(text[length])) {
            ++length;
        }
        std::u32string_view line = trim(text.substr(0, length), isWhiteSpace);
        text.remove_prefix(length < text.size() ? length + 1 : length);

        if (line.starts_with(U"export ")) {
            line.remove_prefix(7);
        }
        const std::size_t equals = line.find(U'=');
        if (equals == std::u32string_view::npos ||
            trim(line.substr(0, equals), isWhiteSpace) != U"TS_AUTHKEY") {
            continue;
        }
        // The first assignment decides, even an empty one.
        return encode(trim(line.substr(equals + 1), isValueWrapping));
    }
    return {};
}

std::string hashKey(std::string_view key) {
    if (key.empty()) {
        return {};
    }
    const std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(g_checksum_new(G_CHECKSUM_SHA256),
                                                                          g_checksum_free);
    g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(key.data()),
                      static_cast<gssize>(key.size()));
    std::string hash = g_checksum_get_string(checksum.get());
    // GChecksum keeps the key's last partial block in its own memory and frees it as it is: after a
    // reset, 63 zero bytes are buffered over it (a whole block would be hashed without being copied).
    static constexpr guchar kZeros[63] = {};
    g_checksum_reset(checksum.get());
    g_checksum_update(checksum.get(), kZeros, sizeof kZeros);
    return hash;
}

SecretText tunnelKeyIn(const std::filesystem::path& dataDir) {
    const std::optional<SecretText> content = secretFileContents(dataDir / "keys.env");
    return content ? parseTunnelKey(content->view()) : SecretText();
}

std::string tunnelKeyHash(const std::filesystem::path& dataDir) {
    return hashKey(tunnelKeyIn(dataDir).view());
}

bool tunnelWantedIn(const std::filesystem::path& dataDir) {
    if (!tunnelKeyIn(dataDir).empty()) {
        return true;
    }
    std::error_code error;
    return std::filesystem::exists(dataDir / "tsnet" / "tailscaled.state", error);
}

}  // namespace halvik
