// HandOuts: which foreign addresses go to the desktop. Only the user's own action hands one out (a click
// or key that started the navigation), and one action at most one address: a page cannot open the
// user's browser from a frame, a timer or a refresh, nor open several tabs with one click. An address
// refused in this way is worth one log line per page that asks for it, however often it asks, and a page
// gets at most kNotesPerPage lines, whatever addresses it makes up. A pure rule with memory, no platform;
// Page applies it on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "platform/desktop.h"

namespace halvik {

class HandOuts {
  public:
    enum class Outcome {
        Open,   // hand it to the desktop
        Note,   // refused: write one line naming it
        Quiet,  // refused, and already noted on this page
    };

    static constexpr std::size_t kNotesPerPage = 20;

    // The outcome for a foreign address `request.url` (which must be there).
    Outcome judge(const platform::NavigationRequest& request);

  private:
    std::uint64_t spentAction_ = 0;  // the last user action that opened an address
    std::uint64_t page_ = 0;         // the page `noted_` belongs to
    std::set<std::string> noted_;
};

}  // namespace halvik
