// LogFile: the application log's open file (through the LogPump, which also carries the children's
// output into it), and the notes made while it could not be opened. Those wait, at most
// kWaitingNoteLimit of them, and are written first when the log opens; notes beyond the limit are only
// counted, and one line says how many went. Owned by AppLog; main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/unique_fd.h"
#include "services/log_pump.h"

namespace halvik {

inline constexpr std::size_t kWaitingNoteLimit = 32;

class LogFile {
  public:
    explicit LogFile(std::uintmax_t limit) : pump_(limit) {}

    // Takes `fd`, open for appending on `path`, as the log and writes the notes waiting for it. An
    // invalid `fd` changes nothing: a log already open stays in use (its file may have been moved, but
    // a working log beats none).
    void open(std::filesystem::path path, UniqueFd fd);
    // Appends an "[app] " line, or keeps it for open() while the log is closed.
    void note(const std::string& text);

    bool valid() const { return pump_.isOpen(); }
    int get() const { return pump_.fd(); }
    std::size_t waiting() const { return waiting_.size(); }
    LogPump& pump() { return pump_; }

  private:
    LogPump pump_;
    std::vector<std::string> waiting_;
    std::size_t dropped_ = 0;
};

}  // namespace halvik
