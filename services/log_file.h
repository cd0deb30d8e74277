// LogFile: the application log's open file, and the notes made before it was opened (the window is
// built, and the platform may have something to say, before the log opens). Those wait, at most
// kWaitingNoteLimit of them, and are written first when the log opens; notes beyond the limit are only
// counted, and one line says how many went. Owned by AppLog; main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace halvik {

inline constexpr std::size_t kWaitingNoteLimit = 32;

class LogFile {
  public:
    // Takes `fd` as the log and writes the notes waiting for it. An invalid `fd` changes nothing: a log
    // already open stays in use (its file may have been moved, but a working log beats none).
    void open(UniqueFd fd);
    // Appends an "[app] " line, or keeps it for open() while the log is closed.
    void note(const std::string& text);

    bool valid() const { return fd_.valid(); }
    int get() const { return fd_.get(); }
    std::size_t waiting() const { return waiting_.size(); }

  private:
    UniqueFd fd_;
    std::vector<std::string> waiting_;
    std::size_t dropped_ = 0;
};

}  // namespace halvik
