#include "services/log_file.h"

namespace halvik {

namespace {

// "[app] " + text + "\n": one line, whole in the log whatever else writes to it.
std::string appLine(const std::string& text) {
    return "[app] " + text + "\n";
}

}  // namespace

void LogFile::open(std::filesystem::path path, UniqueFd fd) {
    if (!fd.valid()) {
        return;
    }
    pump_.use(std::move(path), std::move(fd));
    std::string lines;
    for (const auto& text : waiting_) {
        lines += appLine(text);
    }
    if (dropped_ > 0) {
        lines += appLine(std::to_string(dropped_) + " more notes made before the log opened were dropped");
    }
    pump_.write(lines);
    waiting_.clear();
    dropped_ = 0;
}

void LogFile::note(const std::string& text) {
    if (pump_.isOpen()) {
        pump_.write(appLine(text));
    } else if (waiting_.size() < kWaitingNoteLimit) {
        waiting_.push_back(text);
    } else {
        ++dropped_;
    }
}

}  // namespace halvik
