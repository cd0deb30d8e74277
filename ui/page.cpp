#include "ui/page.h"

#include <utility>

#include "common/language.h"
#include "ui/navigation.h"
#include "ui/permissions.h"
#include "ui/status_page.h"
#include "ui/status_texts.h"
#include "ui/zoom.h"

namespace halvik {

Page::Page(const Config& config, platform::Desktop& desktop, platform::MainQueue& queue, NoteSink& notes,
           PageListener& listener)
    : config_(config), desktop_(desktop), notes_(notes), listener_(listener), scope_(queue) {}

void Page::showStatus(const Status& status) {
    const Wording wording{englishIn(config_.dataDir), config_.port,
                          displayedFolder(config_.dataDir, config_.homeDir)};
    loadStatusPage(statusText(status, wording));
}

void Page::loadStatusPage(const std::string& text) {
    if (deciding_) {
        // A load started inside the view's own decision would race the decision it waits for.
        scope_.post([this, text] { loadStatusPage(text); });
        return;
    }
    if (auto* web = view()) {
        // At its own size from its first layout on: set only as it shows, the zoom would come after it.
        web->setZoom(1.0);
        web->loadHtml(statusPageDocument(text));
    }
}

void Page::loadHome() {
    // Home and Reload come here long after the start: the port may have changed hands since.
    if (auto* web = view(); web && listener_.serverMayBeShown()) {
        web->loadUri(config_.home);
    }
}

void Page::reload() {
    auto* web = view();
    if (web == nullptr) {
        return;
    }
    // Only the host is compared: a status page (no host) reloads as the home page, which is what its
    // text asks for.
    const auto current = web->currentUri();
    const std::optional<std::string> host = current ? hostOf(*current) : std::nullopt;
    if (host != std::optional<std::string>("127.0.0.1")) {
        loadHome();
    } else if (listener_.serverMayBeShown()) {
        web->reload();
    }
}

void Page::goBack() {
    if (auto* web = view()) {
        web->goBack();
    }
}

void Page::goForward() {
    if (auto* web = view()) {
        web->goForward();
    }
}

void Page::edit(platform::EditCommand command) {
    if (auto* web = view()) {
        web->edit(command);
    }
}

void Page::print() {
    // A status page is the shell's own note, not a page of the CRM: nothing to print.
    if (auto* web = view(); web && !showsStatusPage(web->currentUri())) {
        web->print();
    }
}

double Page::zoomLevel() {
    const auto saved = desktop_.settings().text(kZoomKey);
    return saved ? parseZoom(*saved).value_or(kActualSize) : kActualSize;
}

void Page::zoom(ZoomStep step) {
    // On a status page there is nothing of the CRM's to enlarge; the level stays as it is.
    auto* web = view();
    if (web == nullptr || showsStatusPage(web->currentUri())) {
        return;
    }
    const double level = zoomLevel();
    const double next = step == ZoomStep::In    ? zoomedIn(level)
                        : step == ZoomStep::Out ? zoomedOut(level)
                                                : kActualSize;
    desktop_.settings().setText(kZoomKey, zoomText(next));
    web->setZoom(next / 100);
}

void Page::askToLeave(std::function<void(bool agreed)> done) {
    auto post = [this, done = std::move(done)](bool agreed) {
        scope_.post([done, agreed] { done(agreed); });
    };
    if (auto* web = view()) {
        web->askToClose(std::move(post));
    } else {
        post(true);
    }
}

void Page::leaveAsked(std::function<void(bool leave)> answer) {
    // Asked in the shell's own dialog, in its language, once WebKit's signal has returned: the dialog
    // waits for the user.
    scope_.post([this, answer = std::move(answer)] {
        if (window_ == nullptr) {
            answer(true);
            return;
        }
        answer(window_->runAlert(leaveQuestion(englishIn(config_.dataDir))) == 0);
    });
}

platform::NavigationAnswer Page::decideNavigation(const platform::NavigationRequest& request) {
    switch (navigationVerdict(request.url, config_.port)) {
        case NavigationVerdict::Allow: {
            if (!isBackendAddress(*request.url, config_.port)) {
                return platform::NavigationAnswer::Load;
            }
            deciding_ = true;
            const bool mayLoad = listener_.serverMayBeShown();
            deciding_ = false;
            return mayLoad ? platform::NavigationAnswer::Load : platform::NavigationAnswer::Drop;
        }
        case NavigationVerdict::SaveOnly:
            return platform::NavigationAnswer::SaveOnly;
        case NavigationVerdict::HandOver:
            handOver(request);
            return platform::NavigationAnswer::Drop;
        case NavigationVerdict::Cancel:
            break;
    }
    return platform::NavigationAnswer::Drop;
}

void Page::handOver(const platform::NavigationRequest& request) {
    switch (handOuts_.judge(request)) {
        case HandOuts::Outcome::Open:
            desktop_.openExternally(*request.url);
            break;
        case HandOuts::Outcome::Note:
            notes_.note("not opened on the desktop, no click or key of the user asked for it: " +
                        *request.url);
            break;
        case HandOuts::Outcome::Quiet:
            break;
    }
}

void Page::popupRequested(const platform::NavigationRequest& request) {
    // Decided before it is loaded: an address the window must not show goes to the desktop (or nowhere)
    // and leaves the page as it is, with no load started for it. One to be saved only has no page to
    // load it in.
    if (auto* web = view();
        web && request.url && decideNavigation(request) == platform::NavigationAnswer::Load) {
        web->loadUri(*request.url);
    }
}

void Page::provisionalLoadFailed(platform::LoadFailure kind) {
    // A load replaced by a newer one, or stopped by a decision, failed nothing the user asked for: the page
    // they are on stays.
    if (kind == platform::LoadFailure::Network) {
        showStatus({StatusKind::NotResponding});
    }
}

void Page::contentProcessEnded() {
    // A blank window otherwise; Ctrl+R brings the CRM back.
    showStatus({StatusKind::NotResponding});
}

void Page::pageFinished(const std::string& title) {
    titleChanged(title);
}

void Page::titleChanged(const std::string& title) {
    // Status pages have no title and leave the last one in place.
    if (window_ != nullptr && !title.empty()) {
        window_->setTitle(title);
    }
}

void Page::pageArriving(const std::string& uri) {
    // The view keeps one zoom for every page it shows: set it again as a page of the other kind comes.
    if (auto* web = view()) {
        web->setZoom(showsStatusPage(uri) ? 1.0 : zoomLevel() / 100);
    }
}

void Page::zoomWheeled(bool in) {
    zoom(in ? ZoomStep::In : ZoomStep::Out);
}

void Page::fileChooserRequested(bool multiple, std::function<void(platform::ChosenFiles)> answer) {
    if (window_ == nullptr) {
        answer(std::nullopt);
        return;
    }
    window_->chooseFiles(multiple, std::move(answer));
}

void Page::downloadStarted(std::shared_ptr<platform::Download> download) {
    if (window_ == nullptr) {
        download->cancel();
        return;
    }
    window_->chooseSaveLocation(download->suggestedFileName(), desktop_.downloadsFolder(),
                                [download](std::optional<std::string> path) {
                                    if (path) {
                                        download->saveTo(*path);
                                    } else {
                                        download->cancel();
                                    }
                                });
}

void Page::downloadFinished(const std::string& path) {
    notes_.note("download saved: " + path);
}

void Page::downloadFailed(const std::string& path, const std::string& reason) {
    notes_.note("download failed: " + path + ": " + reason);
}

bool Page::permissionRequested(const platform::PermissionRequest& request) {
    if (permissionGranted(request, config_.port)) {
        return true;
    }
    notes_.note(permissionDeniedLine(request));
    return false;
}

void Page::notificationActivated() {
    listener_.notificationClicked();
}

}  // namespace halvik
