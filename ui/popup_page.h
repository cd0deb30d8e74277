// PopupPage: what a script's pop-up window shows and may do, while it is open. Its navigations follow the
// main page's rules with hand-outs of its own (its clicks are counted by its own view); its title is the
// window's; its downloads, upload fields, permissions and notifications go as the main page's do, its
// dialogs modal to it. Its web process ending closes it, with one log line. Owned by Page, which drops it
// once the window is gone; main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/notes.h"
#include "platform/desktop.h"
#include "ui/hand_outs.h"

namespace halvik {

class Page;

class PopupPage final : public platform::PopupEvents {
  public:
    // `gone` runs once the window has closed; `page` and `notes` must outlive this object.
    PopupPage(Page& page, NoteSink& notes, std::function<void(PopupPage&)> gone);
    PopupPage(const PopupPage&) = delete;
    PopupPage& operator=(const PopupPage&) = delete;

    // The open window; null before it shows and once it has closed.
    platform::PopupWindow* window() const { return window_; }

    // PopupEvents
    void popupOpened(platform::PopupWindow& window) override { window_ = &window; }
    void popupClosed() override;
    platform::NavigationAnswer decideNavigation(const platform::NavigationRequest& request) override;
    void popupRequested(const platform::NavigationRequest& request) override;
    platform::PopupPlacement placePopup(const platform::PopupRequest& request) override;
    void contentProcessEnded() override;
    void pageFinished(const std::string& title) override;
    void titleChanged(const std::string& title) override;
    void pageArriving(const std::string& uri) override;
    void zoomWheeled(bool in) override;
    void leaveAsked(std::function<void(bool leave)> answer) override;
    platform::PageMenuAnswer pageMenuItem(platform::PageMenuAction action,
                                          const std::optional<std::string>& address) override;
    void pageMenuHandOut(const platform::NavigationRequest& request) override;
    void fileChooserRequested(bool multiple, std::function<void(platform::ChosenFiles)> answer) override;
    void downloadStarted(std::shared_ptr<platform::Download> download) override;
    void downloadFinished(const std::string& path) override;
    void downloadFailed(const std::string& path, const std::string& reason) override;
    bool permissionRequested(const platform::PermissionRequest& request) override;
    void notificationActivated() override;

  private:
    Page& page_;
    NoteSink& notes_;
    std::function<void(PopupPage&)> gone_;
    platform::PopupWindow* window_ = nullptr;
    HandOuts handOuts_;
};

}  // namespace halvik
