// The interface language: Russian unless the data directory's `ui_language` file says "en". The file is
// the truth at every call, so a change reaches every text chosen afterwards; but it is only looked at
// (stat) each time and read again when it changed (another file, size or times), so that a link hover
// costs no read. The rule on the file's content is a free function so that it can be tested on its own,
// and so is the choice of spelling dictionaries.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvik {

// True when `content` (the whole file, or nothing when it could not be read) selects English: exactly
// "en" once white space and line ends (Unicode separators, U+0009..U+000D, U+0085) are trimmed from both
// ends. Content that is not valid UTF-8 selects Russian.
bool selectsEnglish(std::optional<std::string_view> content);

// Whether the interface speaks English now: the rule above on `dataDir`/ui_language, as the file is now.
// Any thread.
bool englishIn(const std::filesystem::path& dataDir);

// The dictionaries text fields are checked with: the interface language's and English (Russian first), or
// English alone, as named by Debian's hunspell packages (hunspell-ru, hunspell-en-us).
std::vector<std::string> spellingLanguages(bool english);

}  // namespace halvik
