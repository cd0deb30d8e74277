#include "common/language.h"

#include <glib.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <mutex>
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

// What a stat of the file shows; equal when nothing that a change of its content touches has changed.
struct FileLook {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileLook& other) const {
        const auto same = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return exists == other.exists && device == other.device && inode == other.inode &&
               size == other.size && same(modified, other.modified) && same(changed, other.changed);
    }
};

FileLook look(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return {};
    }
    return {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

// File times have the file system's granularity (a clock tick, two seconds on FAT): a rewrite of the same
// size within it leaves the look unchanged. A read is trusted for later calls only once the file's times
// are older than that, as git trusts its index.
constexpr double kTimesSettleSeconds = 2.0;

double seconds(const timespec& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

bool settled(const FileLook& seen) {
    if (!seen.exists) {
        return true;  // its creation changes the look
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return seconds(now) - std::max(seconds(seen.modified), seconds(seen.changed)) > kTimesSettleSeconds;
}

// The last answer: the program has one data directory.
struct LastRead {
    std::filesystem::path file;
    FileLook seen;
    bool trusted = false;
    bool english = false;
};

std::mutex lastReadLock;
LastRead lastRead;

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
    const std::filesystem::path file = dataDir / "ui_language";
    // Looked at before the read: a change after it makes the next look differ.
    const FileLook seen = look(file);
    const std::lock_guard lock(lastReadLock);
    if (lastRead.trusted && lastRead.file == file && lastRead.seen == seen) {
        return lastRead.english;
    }
    const bool english = selectsEnglish(fileContents(file));
    lastRead = {file, seen, settled(seen), english};
    return english;
}

}  // namespace halvik
