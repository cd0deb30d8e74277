#include "ui/popup_page.h"

#include <utility>

#include "ui/page.h"
#include "ui/zoom.h"

namespace halvik {

PopupPage::PopupPage(Page& page, NoteSink& notes, std::function<void(PopupPage&)> gone)
    : page_(page), notes_(notes), gone_(std::move(gone)) {}

void PopupPage::popupClosed() {
    window_ = nullptr;
    gone_(*this);
}

platform::NavigationAnswer PopupPage::decideNavigation(const platform::NavigationRequest& request) {
    return page_.decideNavigation(request, handOuts_, Page::ForeignFrames::Refuse);
}

void PopupPage::popupRequested(const platform::NavigationRequest& request) {
    // A link with a new-window target in the pop-up loads in the pop-up, as one in the main window does.
    if (window_ != nullptr) {
        page_.popupInPlace(request, window_->webView(), handOuts_);
    }
}

platform::PopupPlacement PopupPage::placePopup(const platform::PopupRequest& request) {
    // The bound on pop-up windows is the main page's, whoever asks.
    return page_.placePopup(request);
}

void PopupPage::contentProcessEnded() {
    // No status page here: the window goes, and the main window still has the CRM.
    notes_.note("pop-up window closed: the process showing its page ended");
    if (window_ != nullptr) {
        window_->close();
    }
}

void PopupPage::pageFinished(const std::string& title) {
    titleChanged(title);
}

void PopupPage::titleChanged(const std::string& title) {
    if (window_ != nullptr && !title.empty()) {
        window_->setTitle(title);
    }
}

void PopupPage::pageArriving(const std::string&) {
    if (window_ != nullptr) {
        window_->webView().setZoom(page_.zoomLevel() / 100);
    }
}

void PopupPage::zoomWheeled(bool in) {
    page_.zoom(in ? ZoomStep::In : ZoomStep::Out);
}

platform::PageMenuAnswer PopupPage::pageMenuItem(platform::PageMenuAction action,
                                                 const std::optional<std::string>& address) {
    return page_.pageMenuItem(action, address);
}

void PopupPage::pageMenuHandOut(const platform::NavigationRequest& request) {
    page_.pageMenuHandOut(request, handOuts_);
}

void PopupPage::leaveAsked(std::function<void(bool leave)> answer) {
    page_.leaveAsked(std::move(answer));
}

void PopupPage::fileChooserRequested(bool multiple, std::function<void(platform::ChosenFiles)> answer) {
    if (window_ == nullptr) {
        answer(std::nullopt);
        return;
    }
    window_->chooseFiles(page_.chooserTitle(), multiple, std::move(answer));
}

void PopupPage::downloadStarted(std::shared_ptr<platform::Download> download) {
    if (window_ == nullptr) {
        download->cancel();
        return;
    }
    page_.offerDownload(std::move(download), [window = window_](auto&&... args) {
        window->chooseSaveLocation(std::forward<decltype(args)>(args)...);
    });
}

void PopupPage::downloadFinished(const std::string& path) {
    page_.downloadFinished(path);
}

void PopupPage::downloadFailed(const std::string& path, const std::string& reason) {
    page_.downloadFailed(path, reason);
}

bool PopupPage::permissionRequested(const platform::PermissionRequest& request) {
    return page_.permissionRequested(request);
}

void PopupPage::notificationActivated() {
    page_.notificationActivated();
}

}  // namespace halvik
