#include "services/recent_notes.h"

namespace halvik {

void RecentNotes::add(const std::string& text) {
    lines_.push_back(text);
    if (lines_.size() > kRecentNotesKept) {
        lines_.pop_front();
    }
}

}  // namespace halvik
