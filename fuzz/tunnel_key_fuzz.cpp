// keys.env: parseTunnelKey and hashKey on any bytes. The hash is checked against OpenSSL's SHA-256, an
// implementation independent of the GLib checksum the shell uses.
#include <glib.h>
#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "tunnel/tunnel_key.h"

using halvik::fuzz::check;

namespace {

// Valid UTF-8, NUL included (g_utf8_validate stops at NUL).
bool isUtf8(std::string_view text) {
    for (std::size_t start = 0;;) {
        const std::size_t nul = text.find('\0', start);
        const std::string_view piece = text.substr(start, nul - start);
        if (!g_utf8_validate(piece.data(), static_cast<gssize>(piece.size()), nullptr)) {
            return false;
        }
        if (nul == std::string_view::npos) {
            return true;
        }
        start = nul + 1;
    }
}

std::string referenceSha256(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    check(EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr) == 1,
          "OpenSSL digest");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0f];
    }
    return hex;
}

void checkHash(std::string_view key) {
    const std::string hash = halvik::hashKey(key);
    if (key.empty()) {
        check(hash.empty(), "the empty key hashes to the empty text");
        return;
    }
    check(hash.size() == 64 && hash.find_first_not_of("0123456789abcdef") == std::string::npos,
          "a hash is 64 lower-case hex digits", hash);
    check(hash == referenceSha256(key), "the hash is the key's SHA-256", hash);
}

bool hasLineBreak(std::string_view key) {
    for (std::string_view b : {"\n", "\v", "\f", "\r", "\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xa9"}) {
        if (key.find(b) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const halvik::SecretText parsed = halvik::parseTunnelKey(content);
    const std::string_view key = parsed.view();

    if (!isUtf8(content)) {
        check(key.empty(), "text that is not UTF-8 holds no key");
    }
    check(isUtf8(key), "the key is valid UTF-8", key);
    check(content.find(key) != std::string_view::npos, "the key is a piece of the file", key);
    check(!hasLineBreak(key), "the key lies within one line", key);
    if (!key.empty()) {
        for (const char c : {' ', '\t', '"', '\''}) {
            check(key.front() != c && key.back() != c, "blanks, tabs and quotes are trimmed from both ends",
                  key);
        }
        check(content.find("TS_AUTHKEY") != std::string_view::npos, "a key needs a TS_AUTHKEY line", content);
        // Quoted again, the key reads back as itself; later lines never override the first assignment.
        const std::string requoted = "TS_AUTHKEY='" + std::string(key) + "'";
        check(halvik::parseTunnelKey(requoted).view() == key, "a quoted key reads back unchanged", key);
        const std::string overridden = std::string(content) + "\nTS_AUTHKEY=later";
        check(halvik::parseTunnelKey(overridden).view() == key, "the first assignment wins", content);
    }
    checkHash(key);
    checkHash(content);
    return 0;
}
