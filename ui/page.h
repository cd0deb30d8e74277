// Page: what the web view shows and what its pages may do. It decides every navigation (the backend's
// own pages load, foreign addresses go to the desktop on the user's action only, exports are saved), and
// asks the one check of whose server holds the port before any load of the backend's address (links,
// redirects, pop-ups, Back and Forward, Reload and Home alike). It shows the status pages, worded from
// their outcome in the language of the moment, keeps the window's title from the page's, answers the
// page's upload fields, downloads, permission requests and notification clicks, and zooms and prints the
// CRM's pages (never a status page). Owned by the hub, which attaches the window once it is built; main
// thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/config.h"
#include "common/notes.h"
#include "common/status.h"
#include "platform/desktop.h"
#include "platform/platform.h"
#include "platform/task_scope.h"
#include "ui/hand_outs.h"

namespace halvik {

class PageListener {
  public:
    virtual ~PageListener() = default;
    // The check before a load of the backend's address: true to go ahead; false once the refusal has
    // been reported (a status page follows).
    virtual bool serverMayBeShown() = 0;
    // The user clicked one of the page's notifications on the desktop.
    virtual void notificationClicked() = 0;
};

enum class ZoomStep { In, Out, ActualSize };

class Page final : public platform::PageEvents, public platform::PageRequests {
  public:
    Page(const Config& config, platform::Desktop& desktop, platform::MainQueue& queue, NoteSink& notes,
         PageListener& listener);
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // The window whose web view shows the pages; it must outlive this object. Before it, commands do
    // nothing and status pages have nowhere to go.
    void attach(platform::Window& window) { window_ = &window; }

    void showStatus(const Status& status);
    // The backend's home page, after the check of the port's holder.
    void loadHome();
    // A CRM page reloads (after the check), a status page gives way to the home page.
    void reload();
    void goBack();
    void goForward();
    void edit(platform::EditCommand command);
    void print();
    void zoom(ZoomStep step);
    // The saved zoom level in percent (100 when none or unreadable).
    double zoomLevel();

    // PageEvents
    platform::NavigationAnswer decideNavigation(const platform::NavigationRequest& request) override;
    void popupRequested(const platform::NavigationRequest& request) override;
    void provisionalLoadFailed(platform::LoadFailure kind) override;
    void contentProcessEnded() override;
    void pageFinished(const std::string& title) override;
    void titleChanged(const std::string& title) override;
    void pageArriving(const std::string& uri) override;
    void zoomWheeled(bool in) override;
    bool pageMayShow(const platform::NavigationRequest& request) override;
    platform::PageMenuAnswer pageMenuItem(platform::PageMenuAction action,
                                          const std::optional<std::string>& address) override;
    void pageMenuHandOut(const platform::NavigationRequest& request) override;

    // PageRequests
    void fileChooserRequested(bool multiple, std::function<void(platform::ChosenFiles)> answer) override;
    void downloadStarted(std::shared_ptr<platform::Download> download) override;
    void downloadFinished(const std::string& path) override;
    void downloadFailed(const std::string& path, const std::string& reason) override;
    bool permissionRequested(const platform::PermissionRequest& request) override;
    void notificationActivated() override;

  private:
    platform::WebView* view() { return window_ != nullptr ? &window_->webView() : nullptr; }
    void handOver(const platform::NavigationRequest& request);
    void handOutFailed(const std::string& url, const std::string& reason);
    void letThrough(const platform::NavigationRequest& request);
    // The decision that let `request.url` through, taken from the list; `request` when there was none.
    platform::NavigationRequest takeLetThrough(const platform::NavigationRequest& request);
    void loadStatusPage(const std::string& text);

    const Config& config_;
    platform::Desktop& desktop_;
    NoteSink& notes_;
    PageListener& listener_;
    platform::Window* window_ = nullptr;
    // Which foreign addresses the user's actions have handed to the desktop.
    HandOuts handOuts_;
    // Other sites' web addresses let through at their decision, newest last, for their frames; one the
    // main page was sent to is handed out (or noted) when its load is stopped.
    static constexpr std::size_t kLetThroughKept = 8;
    std::deque<platform::NavigationRequest> letThrough_;
    // Inside a navigation decision, where a new load must wait until the decision has been given.
    bool deciding_ = false;
    // Last, so that it goes first: nothing posted for this object runs once its destruction has begun.
    platform::TaskScope scope_;
};

}  // namespace halvik
