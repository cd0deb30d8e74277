// Page: what the web view shows and what its pages may do. It decides every navigation (the backend's
// own pages load, foreign addresses go to the desktop on the user's action only, exports are saved), and
// asks the one check of whose server holds the port before any load of the backend's address (links,
// redirects, pop-ups, Back and Forward, Reload and Home alike). It shows the status pages, worded from
// their outcome in the language of the moment, keeps the window's title from the page's, answers the
// page's upload fields, downloads, permission requests and notification clicks, zooms and prints the CRM's
// pages (never a status page), and asks the user before a page with unsaved edits is left. A script's
// pop-up that asks to be a window (ui/popup_rule.h) gets one (ui/popup_windows.h); the menu's page
// commands act on the pop-up window that has the focus, else on the main one. A page whose web process
// died comes back by itself, and so does the last one after an abnormal end (ui/page_revival.h). Owned by the
// hub, which attaches the window once it is built; main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/config.h"
#include "common/notes.h"
#include "common/status.h"
#include "platform/desktop.h"
#include "platform/platform.h"
#include "platform/task_scope.h"
#include "ui/hand_outs.h"
#include "ui/page_revival.h"
#include "ui/popup_windows.h"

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
    Page(const Config& config, platform::Desktop& desktop, platform::MainQueue& queue, platform::Clock& clock,
         NoteSink& notes, PageListener& listener);
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    ~Page() override;

    // Pop-up windows open at one time; a script's pop-up beyond them is refused.
    static constexpr std::size_t kMaxPopupWindows = PopupWindows::kMaxOpen;

    // The window whose web view shows the pages; it must outlive this object. Before it, commands do
    // nothing and status pages have nowhere to go.
    void attach(platform::Window& window) { window_ = &window; }

    void showStatus(const Status& status);
    // The document showStatus() loads for `status`.
    std::string statusDocument(const Status& status) const;
    // The words of that page alone.
    std::string statusWords(const Status& status) const;
    // The backend's home page, after the check of the port's holder.
    void loadHome();
    // Before the first load: what the last run left of the page the user was on (only after an abnormal end).
    void takeLastRun() { revival_.takeLastRun(); }
    bool hasLastRun() const { return revival_.hasLastRun(); }
    // The first page once the backend answers: the last run's (after the check), with its history; false
    // when there is none or it cannot be read, and the home page is for the caller to load.
    bool openLastRunsPage();
    // A normal quit: the next start shows the home page.
    void forgetLastPage() { revival_.forget(); }
    // The program ends without a quit: the last page is written before it does.
    void finishLastPageWrite() { revival_.finishWriting(); }
    // A CRM page reloads (after the check), a status page gives way to the home page.
    void reload();
    void goBack();
    void goForward();
    void edit(platform::EditCommand command);
    void print();
    void zoom(ZoomStep step);
    // The find bar over the main page; nothing on a status page, where there is nothing of the CRM's.
    void find();
    // Asks every page whether it may go (the pop-up windows', then the main one), as closing a browser's
    // tabs does: one with unsaved edits asks the user first, and the first that stays ends the round. `done`
    // gets true once it agrees, false when the user stays; always later, on the main loop, never inside the
    // web view's own signal. Agrees at once when there is no window.
    void askToLeave(std::function<void(bool agreed)> done);
    // The saved zoom level in percent (100 when none or unreadable).
    double zoomLevel();

    // Closes every pop-up window now (before a quit, or when the display is gone).
    void closePopups();
    // Closes the pop-up window that has the focus; false when none has.
    bool closeFocusedPopup();
    // The web views of the open pop-up windows, oldest first.
    std::vector<platform::WebView*> popupViews() const;

    // Whether other sites' web addresses are let through for frames. The main view's are: an engine rule
    // keeps them off its main page. A pop-up window's are handed out or refused at their decision.
    enum class ForeignFrames { Load, Refuse };
    // The navigation rule with the hand-outs of the view that asks (each view counts its own clicks).
    platform::NavigationAnswer decideNavigation(const platform::NavigationRequest& request,
                                                HandOuts& handOuts, ForeignFrames foreignFrames);
    // A pop-up that loads in `web`, the view that asked: the backend's address loads there, a data: one is
    // saved, a foreign one goes to the desktop on a click (counted in `handOuts`).
    void popupInPlace(const platform::NavigationRequest& request, platform::WebView& web, HandOuts& handOuts);
    // The right-click menu's hand-out of `request.url`, counted in `handOuts`.
    void pageMenuHandOut(const platform::NavigationRequest& request, HandOuts& handOuts);
    // Offers `download` for saving in the downloads folder through `saveDialog` (a window's
    // chooseSaveLocation).
    using SaveDialog =
        std::function<void(const std::string& title, const std::string& suggestedName,
                           const std::string& folder, std::function<void(std::optional<std::string>)> done)>;
    void offerDownload(std::shared_ptr<platform::Download> download, const SaveDialog& saveDialog);
    // The title of the file chooser for an upload field, in the language of the moment.
    std::string chooserTitle() const;

    // PageEvents
    platform::NavigationAnswer decideNavigation(const platform::NavigationRequest& request) override;
    void popupRequested(const platform::NavigationRequest& request) override;
    platform::PopupPlacement placePopup(const platform::PopupRequest& request) override;
    void provisionalLoadFailed(platform::LoadFailure kind) override;
    void contentProcessEnded() override;
    void pageCommitted(const std::string& uri) override;
    void pageFinished(const std::string& title) override;
    void titleChanged(const std::string& title) override;
    void pageArriving(const std::string& uri) override;
    void zoomWheeled(bool in) override;
    void leaveAsked(std::function<void(bool leave)> answer) override;
    bool pageMayShow(const platform::NavigationRequest& request) override;
    void linkHovered(const std::optional<std::string>& url) override;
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
    void askMainPageToLeave(std::function<void(bool agreed)> done);
    platform::WebView* view() { return window_ != nullptr ? &window_->webView() : nullptr; }
    // The view the menu's page commands act on: the focused pop-up window's, else the main one's.
    platform::WebView* commandedView();
    void handOver(const platform::NavigationRequest& request, HandOuts& handOuts);
    void handOutFailed(const std::string& url, const std::string& reason);
    void letThrough(const platform::NavigationRequest& request);
    // The decision that let `request.url` through, taken from the list; `request` when there was none.
    platform::NavigationRequest takeLetThrough(const platform::NavigationRequest& request);
    void loadStatusPage(const std::string& text);
    void openSaved(const std::string& path);
    void showSaved(const std::string& path);
    std::function<void(const std::string&)> savedFileFailed(const std::string& path);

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
    PopupWindows popups_;
    PageRevival revival_;
    // Last, so that it goes first: nothing posted for this object runs once its destruction has begun.
    platform::TaskScope scope_;
};

}  // namespace halvik
