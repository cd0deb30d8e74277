// ClosedPopupEvents: what a pop-up window's view reports goes through this to the pop-up's PopupEvents
// while the window is open, and nowhere once it has closed. The window's view and its parts are destroyed
// later than the close (outside the signal that closed it), and its owner may drop its PopupEvents as soon
// as it hears of the close: a load, a title or a download ending meanwhile must not reach it. Questions
// asked after the close get the answers of a page that is gone (nothing loads, nothing is saved, no file
// is chosen, the page may go). Owned by GtkPopupWindow, main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/desktop.h"

namespace halvik::platform {

class ClosedPopupEvents final : public PopupEvents {
  public:
    // `events` must outlive this object or the call to shut(), whichever comes first.
    explicit ClosedPopupEvents(PopupEvents& events) : events_(&events) {}

    // From now on nothing reaches the pop-up's events.
    void shut() { events_ = nullptr; }

    NavigationAnswer decideNavigation(const NavigationRequest& request) override {
        return events_ != nullptr ? events_->decideNavigation(request) : NavigationAnswer::Drop;
    }
    void popupRequested(const NavigationRequest& request) override {
        if (events_ != nullptr) {
            events_->popupRequested(request);
        }
    }
    PopupPlacement placePopup(const PopupRequest& request) override {
        return events_ != nullptr ? events_->placePopup(request)
                                  : PopupPlacement{PopupPlacement::Kind::Refused};
    }
    void provisionalLoadFailed(LoadFailure kind) override {
        if (events_ != nullptr) {
            events_->provisionalLoadFailed(kind);
        }
    }
    void contentProcessEnded() override {
        if (events_ != nullptr) {
            events_->contentProcessEnded();
        }
    }
    void pageFinished(const std::string& title) override {
        if (events_ != nullptr) {
            events_->pageFinished(title);
        }
    }
    void titleChanged(const std::string& title) override {
        if (events_ != nullptr) {
            events_->titleChanged(title);
        }
    }
    void pageArriving(const std::string& uri) override {
        if (events_ != nullptr) {
            events_->pageArriving(uri);
        }
    }
    PageMenuAnswer pageMenuItem(PageMenuAction action, const std::optional<std::string>& address) override {
        return events_ != nullptr ? events_->pageMenuItem(action, address)
                                  : PageMenuAnswer{PageMenuChoice::LeaveOut};
    }
    void pageMenuHandOut(const NavigationRequest& request) override {
        if (events_ != nullptr) {
            events_->pageMenuHandOut(request);
        }
    }
    bool pageMayShow(const NavigationRequest& request) override {
        return events_ != nullptr && events_->pageMayShow(request);
    }
    void zoomWheeled(bool in) override {
        if (events_ != nullptr) {
            events_->zoomWheeled(in);
        }
    }
    void leaveAsked(std::function<void(bool leave)> answer) override {
        if (events_ != nullptr) {
            events_->leaveAsked(std::move(answer));
        } else {
            answer(true);
        }
    }
    void linkHovered(const std::optional<std::string>& url) override {
        if (events_ != nullptr) {
            events_->linkHovered(url);
        }
    }
    void fileChooserRequested(bool multiple, std::function<void(ChosenFiles)> answer) override {
        if (events_ != nullptr) {
            events_->fileChooserRequested(multiple, std::move(answer));
        } else {
            answer(std::nullopt);
        }
    }
    void downloadStarted(std::shared_ptr<Download> download) override {
        if (events_ != nullptr) {
            events_->downloadStarted(std::move(download));
        } else {
            download->cancel();
        }
    }
    void downloadFinished(const std::string& path) override {
        if (events_ != nullptr) {
            events_->downloadFinished(path);
        }
    }
    void downloadFailed(const std::string& path, const std::string& reason) override {
        if (events_ != nullptr) {
            events_->downloadFailed(path, reason);
        }
    }
    bool permissionRequested(const PermissionRequest& request) override {
        return events_ != nullptr && events_->permissionRequested(request);
    }
    void notificationActivated() override {
        if (events_ != nullptr) {
            events_->notificationActivated();
        }
    }
    void popupOpened(PopupWindow& window) override {
        if (events_ != nullptr) {
            events_->popupOpened(window);
        }
    }
    void popupClosed() override {
        if (events_ != nullptr) {
            events_->popupClosed();
        }
    }

  private:
    PopupEvents* events_;
};

}  // namespace halvik::platform
