#include "common/file_contents.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/glib_ptr.h"
#include "platform/unique_fd.h"

namespace halvik {

std::optional<std::string> fileContents(const std::filesystem::path& path) {
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) {
        return std::nullopt;
    }
    const platform::GCharPtr owner(contents);
    return std::string(contents, length);
}

std::optional<SecretText> secretFileContents(const std::filesystem::path& path) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    SecretText text;
    // One byte more than the size, so that a file that grew is seen without a second read into the end.
    text.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t length = 0;
    while (true) {
        if (length == text.size()) {
            text.resize(text.size() * 2);  // the old buffer is wiped as it goes
        }
        const ssize_t count = ::read(fd.get(), text.data() + length, text.size() - length);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return std::nullopt;
        }
        if (count == 0) {
            break;
        }
        length += static_cast<std::size_t>(count);
    }
    text.resize(length);
    return text;
}

}  // namespace halvik
