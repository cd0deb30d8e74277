#include "ui/page_revival.h"

#include <utility>

namespace halvik {

PageRevival::PageRevival(const Config& config, platform::Clock& clock, NoteSink& notes)
    : config_(config), clock_(clock), notes_(notes), file_(config.stateDir, notes) {}

void PageRevival::pageCommitted(const std::string& uri, platform::WebView& web) {
    if (!mayComeBack(uri, config_.port)) {
        // A status page or another site's: what comes back is still the last page of the backend, but
        // not while the view shows something else.
        current_.reset();
        return;
    }
    std::string history = web.sessionState();
    if (history.empty()) {
        return;
    }
    current_ = SavedPage{uri, std::move(history)};
    file_.write(*current_);
}

bool PageRevival::reviveAfterDeath(platform::WebView& web) {
    if (!current_) {
        return false;
    }
    if (!rule_.reviveAfterDeathAt(clock_.now())) {
        notes_.note("the web process ended again within " +
                    std::to_string(static_cast<int>(kReviveWindowSeconds)) +
                    " s: the page is not loaded again (Ctrl+R reloads)");
        return false;
    }
    if (!web.restoreSession(current_->history)) {
        return false;
    }
    notes_.note("the web process ended: " + current_->address + " loaded again in a new one");
    return true;
}

void PageRevival::takeLastRun() {
    lastRun_ = file_.read();
    // One kept for another port is not this backend's page: the home page shows, and the file is
    // rewritten at the first page.
    if (lastRun_ && !mayComeBack(lastRun_->address, config_.port)) {
        lastRun_.reset();
    }
}

bool PageRevival::openLastRunsPage(platform::WebView& web) {
    const auto last = std::exchange(lastRun_, std::nullopt);
    if (!last) {
        return false;
    }
    if (!web.restoreSession(last->history)) {
        file_.setAside("the web view cannot read its history");
        return false;
    }
    notes_.note("the last run ended abnormally: " + last->address + " opened again");
    return true;
}

void PageRevival::forget() {
    lastRun_.reset();
    file_.remove();
}

}  // namespace halvik
