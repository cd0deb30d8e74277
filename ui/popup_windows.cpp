#include "ui/popup_windows.h"

#include <algorithm>
#include <deque>
#include <string>
#include <utility>

namespace halvik {

struct PopupWindows::Held {
    std::uint64_t id = 0;
    std::unique_ptr<PopupPage> page;
};

struct PopupWindows::Round {
    std::deque<std::uint64_t> waiting;  // the pop-ups still to be asked, by number
    std::function<void(bool agreed)> done;
    std::uint64_t asked = 0;  // the pop-up whose answer is awaited
    std::uint64_t ask = 0;    // the question awaited; answers to any other are stale
};

PopupWindows::PopupWindows(Page& page, platform::MainQueue& queue, NoteSink& notes)
    : page_(page), notes_(notes), scope_(queue) {}

PopupWindows::~PopupWindows() = default;

platform::PopupPlacement PopupWindows::open(const platform::PopupRequest& request) {
    using Kind = platform::PopupPlacement::Kind;
    if (views().size() >= kMaxOpen) {
        // A script opening windows in a loop must not fill the screen, nor the log.
        if (!std::exchange(refusalNoted_, true)) {
            notes_.note("pop-up window refused: " + std::to_string(kMaxOpen) +
                        " are open already: " + request.navigation.url.value_or(""));
        }
        return {Kind::Refused};
    }
    auto held = std::make_unique<Held>();
    held->id = ++opened_;
    held->page = std::make_unique<PopupPage>(page_, notes_, [this](PopupPage& popup) { gone(popup); });
    PopupPage* events = held->page.get();
    popups_.push_back(std::move(held));
    return {Kind::OwnWindow, events};
}

void PopupWindows::gone(PopupPage& popup) {
    refusalNoted_ = false;
    const auto held = std::find_if(popups_.begin(), popups_.end(),
                                   [&](const auto& candidate) { return candidate->page.get() == &popup; });
    if (held == popups_.end()) {
        return;
    }
    // A page that went while its answer was awaited has nothing left to lose: the round goes on. Its own
    // answer, should it still come, is stale by then.
    if (round_ && round_->asked == (*held)->id) {
        scope_.post([this, ask = round_->ask] { answered(ask, true); });
    }
    // Dropped later: the window reports its end from inside the pop-up's own calls.
    scope_.post([this, gone = &popup] {
        std::erase_if(popups_, [gone](const auto& candidate) { return candidate->page.get() == gone; });
    });
}

void PopupWindows::closeAll() {
    // Each close reports at once and changes what is open: walk a copy.
    std::vector<platform::PopupWindow*> open;
    for (const auto& held : popups_) {
        if (auto* window = held->page->window()) {
            open.push_back(window);
        }
    }
    for (auto* window : open) {
        window->close();
    }
}

bool PopupWindows::closeFocused() {
    for (const auto& held : popups_) {
        if (auto* window = held->page->window(); window != nullptr && window->isActive()) {
            window->close();
            return true;
        }
    }
    return false;
}

std::vector<platform::WebView*> PopupWindows::views() const {
    std::vector<platform::WebView*> open;
    for (const auto& held : popups_) {
        if (auto* window = held->page->window()) {
            open.push_back(&window->webView());
        }
    }
    return open;
}

platform::WebView* PopupWindows::focusedView() const {
    for (const auto& held : popups_) {
        if (auto* window = held->page->window(); window != nullptr && window->isActive()) {
            return &window->webView();
        }
    }
    return nullptr;
}

void PopupWindows::askToLeave(std::function<void(bool agreed)> done) {
    // Which pop-ups are asked is settled now, by number: one that agrees closes and leaves the list, and
    // the next must still be asked.
    round_ = std::make_unique<Round>();
    round_->done = std::move(done);
    for (const auto& held : popups_) {
        if (held->page->window() != nullptr) {
            round_->waiting.push_back(held->id);
        }
    }
    scope_.post([this] { askNext(); });
}

void PopupWindows::askNext() {
    if (!round_) {
        return;
    }
    while (!round_->waiting.empty()) {
        const std::uint64_t id = round_->waiting.front();
        round_->waiting.pop_front();
        const auto held = std::find_if(popups_.begin(), popups_.end(),
                                       [id](const auto& candidate) { return candidate->id == id; });
        platform::PopupWindow* window = held != popups_.end() ? (*held)->page->window() : nullptr;
        if (window == nullptr) {
            continue;  // closed since the round began
        }
        round_->asked = id;
        round_->ask = ++asks_;
        window->webView().askToClose([this, ask = round_->ask](bool agreed) {
            scope_.post([this, ask, agreed] { answered(ask, agreed); });
        });
        return;
    }
    auto done = std::move(round_->done);
    round_.reset();
    done(true);
}

void PopupWindows::answered(std::uint64_t ask, bool agreed) {
    if (!round_ || round_->ask != ask) {
        return;
    }
    if (agreed) {
        askNext();
        return;
    }
    auto done = std::move(round_->done);
    round_.reset();
    done(false);
}

}  // namespace halvik
