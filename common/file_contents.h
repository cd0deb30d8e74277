// Whole-file reads for the small settings files in the data directory (ui_language, keys.env), which
// are read afresh at every use (ui_language when it changed). Any thread; no state.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/secret_text.h"

namespace halvik {

// The file's bytes, or none when it is missing, unreadable or not a regular file.
std::optional<std::string> fileContents(const std::filesystem::path& path);

// The same for a file that holds a secret (keys.env): read straight into wiping memory, with no other
// buffer of ours in between.
std::optional<SecretText> secretFileContents(const std::filesystem::path& path);

}  // namespace halvik
