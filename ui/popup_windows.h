// PopupWindows: the script pop-ups that got windows of their own (ui/popup_rule.h), up to kMaxOpen at a
// time, each shown through its PopupPage: which one has the focus, closing them, and asking their pages
// one at a time whether they may go before a quit. A pop-up counts as open from its placement until its
// window reports the close; its PopupPage is dropped later, on the queue, since the close is reported from
// inside the window's own calls. Owned by Page, main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/notes.h"
#include "platform/desktop.h"
#include "platform/platform.h"
#include "platform/task_scope.h"
#include "ui/popup_page.h"

namespace halvik {

class Page;

class PopupWindows {
  public:
    // `page` and `notes` must outlive this object.
    PopupWindows(Page& page, platform::MainQueue& queue, NoteSink& notes);
    PopupWindows(const PopupWindows&) = delete;
    PopupWindows& operator=(const PopupWindows&) = delete;
    ~PopupWindows();

    static constexpr std::size_t kMaxOpen = 4;

    // A window of its own for `request`, or a refusal (one log line each time they run out) when
    // kMaxOpen are open.
    platform::PopupPlacement open(const platform::PopupRequest& request);
    // Closes every one now.
    void closeAll();
    // Closes the one that has the focus; false when none has.
    bool closeFocused();
    // The views of the open ones, oldest first.
    std::vector<platform::WebView*> views() const;
    // The view of the one that has the focus; null when none has.
    platform::WebView* focusedView() const;
    // Asks the page of each one open now, oldest first, whether it may go: `done` gets false at the first
    // that stays (the rest are not asked), true once each agreed or closed meanwhile. Always later, on
    // the queue. A pop-up that agrees closes, as its page lets go of it.
    void askToLeave(std::function<void(bool agreed)> done);

  private:
    struct Held;
    struct Round;

    void gone(PopupPage& popup);
    void askNext();
    void answered(std::uint64_t ask, bool agreed);

    Page& page_;
    NoteSink& notes_;
    std::vector<std::unique_ptr<Held>> popups_;  // open ones, and closed ones until the queue drops them
    std::uint64_t opened_ = 0;                   // numbers the pop-ups, from 1
    std::uint64_t asks_ = 0;                     // numbers the questions, from 1
    std::unique_ptr<Round> round_;               // the leave round under way, if any
    bool refusalNoted_ = false;                  // since they last ran out
    // Last, so that it goes first: nothing posted for this object runs once its destruction has begun.
    platform::TaskScope scope_;
};

}  // namespace halvik
