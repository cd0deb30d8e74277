#include "services/app_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace halvik {

void createPrivateDirectories(const std::filesystem::path& dir) {
    if (dir.empty()) {
        return;
    }
    std::vector<std::filesystem::path> missing;
    std::error_code error;
    for (std::filesystem::path p = dir; !p.empty(); p = p.parent_path()) {
        if (std::filesystem::exists(p, error)) {
            break;
        }
        missing.push_back(p);
        if (p == p.parent_path()) {
            break;
        }
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // chmod after mkdir: the umask must not loosen or tighten the 0700 the directory is made with.
        if (::mkdir(it->c_str(), 0700) == 0) {
            ::chmod(it->c_str(), 0700);
        }
    }
}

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
    createPrivateDirectories(dataDir_);
    const std::filesystem::path logPath = dataDir_ / "app.log";
    rotateLogIfLarge(logPath);
    file_.open(openForAppending(logPath));
}

void AppLog::note(const std::string& text) {
    file_.note(text);
}

}  // namespace halvik
