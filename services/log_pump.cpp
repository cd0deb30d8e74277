#include "services/log_pump.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

namespace halvik {

namespace {

constexpr std::size_t kReadSize = 64 * 1024;  // a pipe's default capacity

}  // namespace

LogPump::~LogPump() {
    if (!thread_.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
    thread_.join();
}

void LogPump::use(std::filesystem::path path, UniqueFd fd) {
    const std::lock_guard lock(mutex_);
    writer_.use(std::move(path), std::move(fd));
}

bool LogPump::isOpen() const {
    const std::lock_guard lock(mutex_);
    return writer_.isOpen();
}

int LogPump::fd() const {
    const std::lock_guard lock(mutex_);
    return writer_.fd();
}

void LogPump::write(std::string_view lines) {
    const std::lock_guard lock(mutex_);
    // What the children wrote before this line comes before it: one pipe's worth each, so that a
    // flooding child cannot hold the caller. A pipe the thread has not taken up yet counts too.
    adoptAdded();
    for (Stream& stream : streams_) {
        readOnce(stream);
    }
    writer_.write(lines);
}

void LogPump::rotateIfLarge() {
    const std::lock_guard lock(mutex_);
    writer_.rotateIfLarge();
}

bool LogPump::addPipe(UniqueFd& writeEnd, UniqueFd& readEnd) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    UniqueFd read = aboveStandardStreams(ends[0]);
    UniqueFd write = aboveStandardStreams(ends[1]);
    if (!read.valid() || !write.valid()) {
        return false;
    }
    // The shell's own lines read what is there without waiting.
    ::fcntl(read.get(), F_SETFL, O_NONBLOCK);
    UniqueFd second(::fcntl(read.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
    if (!thread_.joinable()) {
        wake_ = UniqueFd(::eventfd(0, EFD_CLOEXEC));
        if (!wake_.valid()) {
            return false;
        }
        thread_ = std::thread([this] { run(); });
    }
    {
        const std::lock_guard lock(mutex_);
        added_.push_back(std::move(read));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
    writeEnd = std::move(write);
    readEnd = std::move(second);
    return true;
}

bool LogPump::readOnce(Stream& stream) {
    std::array<char, kReadSize> buffer;
    ssize_t got = 0;
    do {
        got = ::read(stream.fd.get(), buffer.data(), buffer.size());
    } while (got < 0 && errno == EINTR);
    const auto sink = [this](std::string_view lines) { writer_.write(lines); };
    if (got > 0) {
        stream.lines.add(std::string_view(buffer.data(), static_cast<std::size_t>(got)), sink);
        return true;
    }
    if (got < 0 && errno == EAGAIN) {
        return true;
    }
    stream.lines.finish(sink);
    return false;
}

void LogPump::adoptAdded() {
    for (UniqueFd& fd : added_) {
        streams_.push_back(Stream{std::move(fd), {}});
    }
    added_.clear();
}

void LogPump::run() {
    // Named for the per-thread figures of the benchmarks.
    ::pthread_setname_np(::pthread_self(), "app-log");
    std::vector<pollfd> watched;
    for (;;) {
        watched.assign(1, pollfd{wake_.get(), POLLIN, 0});
        {
            const std::lock_guard lock(mutex_);
            if (stopping_) {
                break;
            }
            adoptAdded();
            for (const Stream& stream : streams_) {
                watched.push_back({stream.fd.get(), POLLIN, 0});
            }
        }
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            continue;  // EINTR
        }
        if (watched[0].revents != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(wake_.get(), &count, sizeof count);
        }
        const std::lock_guard lock(mutex_);
        // The streams polled are the first ones still: only this thread removes any, and the shell's
        // own writes only add at the end.
        std::size_t kept = 0;
        const std::size_t polled = watched.size() - 1;
        for (std::size_t i = 0; i < streams_.size(); ++i) {
            const bool ended = i < polled && watched[i + 1].revents != 0 && !readOnce(streams_[i]);
            if (!ended) {
                if (kept != i) {
                    streams_[kept] = std::move(streams_[i]);
                }
                ++kept;
            }
        }
        streams_.resize(kept);
    }
    takeWhatIsThere();
}

void LogPump::takeWhatIsThere() {
    const std::lock_guard lock(mutex_);
    adoptAdded();
    for (Stream& stream : streams_) {
        // A child still writing is not waited for: what the pipe holds now, and its unfinished line.
        for (int i = 0; i < 4 && readOnce(stream); ++i) {
        }
        stream.lines.finish([this](std::string_view lines) { writer_.write(lines); });
    }
    streams_.clear();
}

}  // namespace halvik
