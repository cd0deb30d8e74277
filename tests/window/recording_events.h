// RecordingEvents: the listeners of a window, for window tests, that keeps everything the real window and web
// view report, with the navigation answer and the download and file-chooser handles left to the test. Main
// thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop.h"

namespace halvik::testing {

class RecordingEvents final : public platform::WindowEvents,
                              public platform::PageEvents,
                              public platform::PageRequests,
                              public platform::NoticeSink {
  public:
    struct FileRequest {
        bool multiple = false;
        std::function<void(platform::ChosenFiles)> answer;
    };

    void windowFrameChanged(const platform::Rect& frame) override { frames.push_back(frame); }
    void windowDidEnterFullScreen() override { fullScreen.push_back(true); }
    void windowDidExitFullScreen() override { fullScreen.push_back(false); }
    void screensChanged() override { ++screenChanges; }
    platform::NavigationAnswer decideNavigation(const platform::NavigationRequest& request) override {
        navigations.push_back(request.url);
        requests.push_back(request);
        return answer;
    }
    void popupRequested(const platform::NavigationRequest& request) override {
        popups.push_back(request.url.value_or(""));
        popupRequests.push_back(request);
    }
    void provisionalLoadFailed(platform::LoadFailure kind) override { failures.push_back(kind); }
    void contentProcessEnded() override { ++processEnds; }
    void pageFinished(const std::string& title) override { finishedTitles.push_back(title); }
    void titleChanged(const std::string& title) override { titles.push_back(title); }
    platform::PageMenuAnswer pageMenuItem(platform::PageMenuAction action,
                                          const std::optional<std::string>& address) override {
        menuItems.emplace_back(action, address.value_or(""));
        return menuAnswer ? menuAnswer(action) : platform::PageMenuAnswer{};
    }
    void fileChooserRequested(bool multiple, std::function<void(platform::ChosenFiles)> answer) override {
        fileRequests.push_back({multiple, std::move(answer)});
    }
    void downloadStarted(std::shared_ptr<platform::Download> download) override {
        downloads.push_back(std::move(download));
    }
    void downloadFinished(const std::string& path) override { finishedDownloads.push_back(path); }
    void downloadFailed(const std::string& path, const std::string& reason) override {
        failedDownloads.emplace_back(path, reason);
    }

    bool permissionRequested(const platform::PermissionRequest& request) override {
        permissions.push_back(request);
        return grant;
    }
    void notificationActivated() override { ++notificationClicks; }
    void linkHovered(const std::optional<std::string>& url) override { hoveredLinks.push_back(url); }
    void platformNotice(const std::string& line) override { notices.push_back(line); }

    // All of it, as the listeners of one window.
    platform::WindowListeners listeners() { return {*this, *this, *this, *this}; }

    platform::NavigationAnswer answer = platform::NavigationAnswer::Load;
    // The answer to each item of the right-click menu asked about (none: kept).
    std::function<platform::PageMenuAnswer(platform::PageMenuAction)> menuAnswer;
    std::vector<std::pair<platform::PageMenuAction, std::string>> menuItems;  // with their addresses
    bool grant = false;  // the answer to permission requests
    std::vector<platform::PermissionRequest> permissions;
    int notificationClicks = 0;
    std::vector<std::string> notices;
    std::vector<std::optional<std::string>> hoveredLinks;  // none: the pointer left a link
    std::vector<platform::Rect> frames;
    std::vector<bool> fullScreen;  // true: entered, false: left
    int screenChanges = 0;
    std::vector<std::optional<std::string>> navigations;
    std::vector<platform::NavigationRequest> requests;
    std::vector<std::string> popups;
    std::vector<platform::NavigationRequest> popupRequests;
    std::vector<platform::LoadFailure> failures;
    int processEnds = 0;
    std::vector<std::string> finishedTitles;
    std::vector<std::string> titles;  // every change, empty ones included
    std::vector<FileRequest> fileRequests;
    std::vector<std::shared_ptr<platform::Download>> downloads;
    std::vector<std::string> finishedDownloads;
    std::vector<std::pair<std::string, std::string>> failedDownloads;
};

}  // namespace halvik::testing
