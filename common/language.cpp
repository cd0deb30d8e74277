#include "common/language.h"

#include <glib.h>

#include <string>

#include "common/file_contents.h"

namespace halvik {
namespace {

bool isTrimmed(gunichar c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) {
        return true;
    }
    switch (g_unichar_type(c)) {
        case G_UNICODE_SPACE_SEPARATOR:
        case G_UNICODE_LINE_SEPARATOR:
        case G_UNICODE_PARAGRAPH_SEPARATOR:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool selectsEnglish(std::optional<std::string_view> content) {
    if (!content || !g_utf8_validate(content->data(), static_cast<gssize>(content->size()), nullptr)) {
        return false;
    }
    const char* begin = content->data();
    const char* end = begin + content->size();
    while (begin < end && isTrimmed(g_utf8_get_char(begin))) {
        begin = g_utf8_next_char(begin);
    }
    while (end > begin) {
        const char* last = g_utf8_find_prev_char(begin, end);
        if (last == nullptr || !isTrimmed(g_utf8_get_char(last))) {
            break;
        }
        end = last;
    }
    return std::string_view(begin, static_cast<std::size_t>(end - begin)) == "en";
}

std::vector<std::string> spellingLanguages(bool english) {
    // English too under a Russian interface: a CRM's notes and mails mix both.
    if (english) {
        return {"en_US"};
    }
    return {"ru_RU", "en_US"};
}

bool englishIn(const std::filesystem::path& dataDir) {
    return selectsEnglish(fileContents(dataDir / "ui_language"));
}

}  // namespace halvik
