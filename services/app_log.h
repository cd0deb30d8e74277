// AppLog: the application log, app.log in the data directory, shared by the shell's own "[app] " lines
// and the children's output (they get its descriptor). Notes made before it opens wait for it (LogFile);
// the platform's notices are notes too. The file-system steps are free functions so that they can be
// tested on their own. Owned by the hub; main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/notes.h"
#include "platform/desktop.h"
#include "platform/unique_fd.h"
#include "services/log_file.h"
#include "services/recent_notes.h"

namespace halvik {

inline constexpr std::uintmax_t kLogRotationThreshold = 10'000'000;

// Moves `log` to `log` + ".1" (replacing an older one) when it is larger than the threshold.
void rotateLogIfLarge(const std::filesystem::path& log);

// Opens `log` for appending (O_APPEND, close-on-exec), creating it with 0600 if it is missing; an
// existing file keeps its content and permissions. Invalid when it cannot be opened.
UniqueFd openForAppending(const std::filesystem::path& log);

// "[app] " + text + "\n", written with one write() so that lines of concurrent writers do not mix.
void writeLine(int fd, const std::string& text);

class AppLog final : public NoteSink, public platform::NoticeSink {
  public:
    explicit AppLog(std::filesystem::path dataDir) : dataDir_(std::move(dataDir)) {}

    // Creates the data directory (0700) and opens app.log in it, rotated when large; the notes waiting
    // are written first. Called again at each backend start: a log that cannot be reopened then leaves
    // the one already open in use.
    void open();
    void note(const std::string& text) override;
    void platformNotice(const std::string& line) override { note(line); }

    bool isOpen() const { return file_.valid(); }
    // The descriptor children write their output to; -1 while the log is closed.
    int fd() const { return file_.get(); }
    // The last notes of this run, oldest first, whether or not they reached the file.
    std::vector<std::string> recentNotes() const { return recent_.lines(); }

  private:
    const std::filesystem::path dataDir_;
    LogFile file_;
    RecentNotes recent_;
};

}  // namespace halvik
