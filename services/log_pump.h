// LogPump: carries the children's output into the application log. Each child writes into a pipe of its
// own; a thread of the pump's (started with the first pipe) waits on them all in poll() and writes what
// comes, whole lines only, through the LogWriter, so a child that floods its output keeps only that
// thread busy, never the main loop, and a child faster than the disk waits in its own write(). The
// shell's own lines go through the same writer, under the same lock, after what the children had
// written by then; a child's unfinished line waits for its line feed or its end. Nothing runs while no
// one writes. The pump reads a pipe until every writer of it has closed it (the child and whatever it
// started); at its destruction it takes what is there and stops.
// Made and used on the main thread; the thread is the pump's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/unique_fd.h"
#include "services/log_writer.h"

namespace halvik {

class LogPump {
  public:
    explicit LogPump(std::uintmax_t limit = kLogRotationThreshold) : writer_(limit) {}
    ~LogPump();
    LogPump(const LogPump&) = delete;
    LogPump& operator=(const LogPump&) = delete;

    // Writes to `fd`, open for appending on `path`, from now on.
    void use(std::filesystem::path path, UniqueFd fd);
    bool isOpen() const;
    int fd() const;

    // Writes the shell's own `lines` (each ending in a line feed), after the children's output so far.
    void write(std::string_view lines);
    // LogWriter::rotateIfLarge under the lock.
    void rotateIfLarge();

    // A new pipe: the pump reads its read end; `writeEnd` is for the child, `readEnd` (a second
    // descriptor of the pump's end) for the one that keeps reading if the shell goes first. Both above
    // the standard streams, close-on-exec. False when no pipe can be made.
    bool addPipe(UniqueFd& writeEnd, UniqueFd& readEnd);

  private:
    struct Stream {
        UniqueFd fd;
        LineAssembler lines;
    };
    void run();
    // With the lock held: reads what `stream` has, at most one pipe's worth; false at its end.
    bool readOnce(Stream& stream);
    void takeWhatIsThere();
    // With the lock held: the pipes added since the thread last looked join the streams.
    void adoptAdded();

    mutable std::mutex mutex_;
    LogWriter writer_;
    std::vector<Stream> streams_;  // the thread's; under the lock for the shell's own writes
    std::vector<UniqueFd> added_;  // handed to the thread at its next wake-up
    bool stopping_ = false;
    UniqueFd wake_;  // an eventfd the main thread signals
    std::thread thread_;
};

}  // namespace halvik
