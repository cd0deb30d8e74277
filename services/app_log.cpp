#include "services/app_log.h"

#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace halvik {

void rotateLogIfLarge(const std::filesystem::path& log) {
    struct stat info {};
    if (::stat(log.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return;
    }
    if (static_cast<std::uintmax_t>(info.st_size) <= kLogRotationThreshold) {
        return;
    }
    std::filesystem::path rotated = log;
    rotated += ".1";
    ::unlink(rotated.c_str());
    ::rename(log.c_str(), rotated.c_str());
}

namespace {

// Started with a standard stream closed, the shell could get the log as descriptor 0, 1 or 2, where a
// child's own standard streams would replace it: keep it above them.
UniqueFd aboveStandardStreams(int fd) {
    if (fd < 0 || fd > STDERR_FILENO) {
        return UniqueFd(fd);
    }
    UniqueFd low(fd);
    return UniqueFd(::fcntl(low.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
}

}  // namespace

UniqueFd openForAppending(const std::filesystem::path& log) {
    int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        return aboveStandardStreams(fd);
    }
    if (errno != EEXIST) {
        return UniqueFd();
    }
    return aboveStandardStreams(::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
}

void writeLine(int fd, const std::string& text) {
    const std::string line = "[app] " + text + "\n";
    // A lost line is acceptable: the log is the only channel there is to report it on.
    [[maybe_unused]] ssize_t written = ::write(fd, line.data(), line.size());
}

void AppLog::open() {
    // Failures show as a log that does not open; the notes wait for a later try.
    platform::createPrivateFolders(dataDir_);
    const std::filesystem::path logPath = dataDir_ / "app.log";
    rotateLogIfLarge(logPath);
    file_.open(openForAppending(logPath));
}

void AppLog::note(const std::string& text) {
    recent_.add(text);
    file_.note(text);
}

}  // namespace halvik
