#include "services/log_file.h"

#include "services/app_log.h"

namespace halvik {

void LogFile::open(UniqueFd fd) {
    if (!fd.valid()) {
        return;
    }
    fd_ = std::move(fd);
    for (const auto& text : waiting_) {
        writeLine(fd_.get(), text);
    }
    if (dropped_ > 0) {
        writeLine(fd_.get(),
                  std::to_string(dropped_) + " more notes made before the log opened were dropped");
    }
    waiting_.clear();
    dropped_ = 0;
}

void LogFile::note(const std::string& text) {
    if (fd_.valid()) {
        writeLine(fd_.get(), text);
    } else if (waiting_.size() < kWaitingNoteLimit) {
        waiting_.push_back(text);
    } else {
        ++dropped_;
    }
}

}  // namespace halvik
