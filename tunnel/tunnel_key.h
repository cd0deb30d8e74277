// The tunnel proxy's access key: the rules that find the TS_AUTHKEY assignment in the text of keys.env
// and reduce the key to the fingerprint the supervisor keeps. tunnelKeyIn(), tunnelKeyHash() and
// tunnelWantedIn() read the file afresh on every call and apply these rules; they run on the main thread,
// and nothing here keeps state.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app/secret_text.h"

namespace halvik {

// The value of the first TS_AUTHKEY line of `fileContent` (raw bytes of keys.env), trimmed of blanks,
// tabs and quotes; empty when the text is not valid UTF-8 or no line names TS_AUTHKEY. A byte-order mark
// at the very start is dropped, so that a key on the first line of a file saved with one still counts.
// Every buffer that holds any of the text on the way is wiped when released.
SecretText parseTunnelKey(std::string_view fileContent);

// SHA-256 of the key's bytes as 64 lower-case hex digits; the empty text for the empty key.
std::string hashKey(std::string_view key);

// The key in `dataDir`/keys.env, as read by parseTunnelKey(); empty when the file cannot be read.
SecretText tunnelKeyIn(const std::filesystem::path& dataDir);
// hashKey() of that key.
std::string tunnelKeyHash(const std::filesystem::path& dataDir);
// Whether the tunnel is wanted: a key, or a state the proxy saved (`dataDir`/tsnet/tailscaled.state).
bool tunnelWantedIn(const std::filesystem::path& dataDir);

}  // namespace halvik
