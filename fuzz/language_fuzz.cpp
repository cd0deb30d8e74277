// ui_language: selectsEnglish on any bytes, against the rule written out with a fixed list of the
// characters it trims, plus the properties that must hold whatever the list.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/language.h"
#include "fuzz/check.h"

using halvik::fuzz::check;

namespace {

// U+0009..U+000D, U+0085 and the Unicode separators (Zs, Zl, Zp), as UTF-8.
constexpr std::string_view kTrimmed[] = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xc2\x85",     "\xc2\xa0",     "\xe1\x9a\x80",  // U+1680
    "\xe2\x80\x80", "\xe2\x80\x81", "\xe2\x80\x82", "\xe2\x80\x83", "\xe2\x80\x84", "\xe2\x80\x85",
    "\xe2\x80\x86", "\xe2\x80\x87", "\xe2\x80\x88", "\xe2\x80\x89", "\xe2\x80\x8a",  // U+2000..U+200A
    "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f", "\xe3\x80\x80",  // 2028 2029 202F 205F
                                                                                     // 3000
};

bool stripOne(std::string_view& text, bool front) {
    for (std::string_view t : kTrimmed) {
        if (front ? text.starts_with(t) : text.ends_with(t)) {
            front ? text.remove_prefix(t.size()) : text.remove_suffix(t.size());
            return true;
        }
    }
    return false;
}

bool model(std::string_view content) {
    if (!g_utf8_validate(content.data(), static_cast<gssize>(content.size()), nullptr)) {
        return false;
    }
    while (stripOne(content, true)) {
    }
    while (stripOne(content, false)) {
    }
    return content == "en";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const bool english = halvik::selectsEnglish(content);
    check(english == model(content), "English exactly for \"en\" between trimmed characters", content);
    if (english) {
        check(content.find("en") != std::string_view::npos, "English needs the letters en", content);
    }
    // Line ends and blanks around the content never change the language.
    const std::string wrapped = "\xe3\x80\x80 \t" + std::string(content) + "\r\n\xc2\x85";
    check(halvik::selectsEnglish(wrapped) == english, "trimmed characters around the text change nothing",
          content);
    return 0;
}
