// RecentNotes: the last of the shell's own log lines, kept in memory for Help → Copy Diagnostics, so that
// a support request carries them whether or not app.log could be written. Bounded: the oldest goes when
// a new line comes. Holds the lines as noted; what may be shown of them is decided where they are shown.
// Owned by AppLog; main thread only.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace halvik {

inline constexpr std::size_t kRecentNotesKept = 20;

class RecentNotes {
  public:
    void add(const std::string& text);
    // Oldest first, at most kRecentNotesKept.
    std::vector<std::string> lines() const { return {lines_.begin(), lines_.end()}; }

  private:
    std::deque<std::string> lines_;
};

}  // namespace halvik
