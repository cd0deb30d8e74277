// The page's pop-up windows on the fake platform: which pop-ups get one and how many at once, what their
// pages may do, and which view the menu's page commands reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/page_rig.h"
#include "ui/popup_page.h"

namespace halvik {
namespace {

using Kind = platform::PopupPlacement::Kind;
using testing::FakePopupWindow;

const std::string kPicker = "http://127.0.0.1:8780/picker";
const std::string kRefusal = "pop-up window refused: 4 are open already: " + kPicker;

platform::PopupRequest scriptPopup(const std::string& url,
                                   platform::PopupFeatures features = {.width = 500, .height = 400}) {
    return {.navigation = {.url = url, .userAction = 1},
            .byScript = true,
            .addressAtOpen = true,
            .features = features};
}

class PagePopups : public ::testing::Test {
  protected:
    // Asks the page where a pop-up goes and, where it says so, opens it as the platform would.
    Kind open(const platform::PopupRequest& request) {
        const auto placement = rig.page.placePopup(request);
        if (placement.kind == Kind::OwnWindow) {
            windows.push_back(std::make_unique<FakePopupWindow>(*placement.events));
        }
        return placement.kind;
    }
    FakePopupWindow& last() { return *windows.back(); }

    testing::PageRig rig;
    std::vector<std::unique_ptr<FakePopupWindow>> windows;
};

TEST_F(PagePopups, AFewWindowsAtOnceAndOneLineEachTimeTheyRunOut) {
    EXPECT_EQ(open(scriptPopup(kPicker, {})), Kind::InPlace);  // no features: the rule's table decides
    for (std::size_t i = 0; i < Page::kMaxPopupWindows; ++i) {
        EXPECT_EQ(open(scriptPopup(kPicker)), Kind::OwnWindow) << i;
    }
    EXPECT_EQ(open(scriptPopup(kPicker)), Kind::Refused);
    EXPECT_EQ(open(scriptPopup(kPicker)), Kind::Refused);
    EXPECT_EQ(rig.notes.count(kRefusal), 1u);
    EXPECT_EQ(rig.page.popupViews().size(), Page::kMaxPopupWindows);

    windows.front()->close();
    rig.fake.queue.drain();
    EXPECT_EQ(rig.page.popupViews().size(), Page::kMaxPopupWindows - 1);
    EXPECT_EQ(open(scriptPopup(kPicker)), Kind::OwnWindow);
    EXPECT_EQ(open(scriptPopup(kPicker)), Kind::Refused);
    EXPECT_EQ(rig.notes.count(kRefusal), 2u);

    // Before a quit: every one closes, and the page holds none.
    rig.page.closePopups();
    EXPECT_TRUE(std::all_of(windows.begin() + 1, windows.end(), [](const auto& w) { return w->closed; }));
    EXPECT_TRUE(rig.page.popupViews().empty());
}

// Before a quit every page has its say, the pop-ups' first, one question at a time; the first page the
// user stays on ends the round, and the pages after it are not asked.
TEST_F(PagePopups, LeavingAsksThePopupsPagesFirstAndTheFirstStayEndsTheRound) {
    ASSERT_EQ(open(scriptPopup(kPicker)), Kind::OwnWindow);
    auto& clean = last();
    ASSERT_EQ(open(scriptPopup(kPicker)), Kind::OwnWindow);
    auto& edited = last();
    edited.view.unsavedEdits = true;
    rig.view().unsavedEdits = true;
    const auto asks = [](testing::FakeDesktop& desktop) {
        return std::count(desktop.effects.begin(), desktop.effects.end(), "ask to close");
    };

    std::optional<bool> agreed;
    rig.window().alertAnswers = {1};  // Stay, on the edited pop-up's question
    rig.page.askToLeave([&](bool answer) { agreed = answer; });
    rig.fake.queue.drain();
    EXPECT_EQ(agreed, false);
    EXPECT_EQ(rig.window().alerts.size(), 1u);
    EXPECT_EQ(asks(clean.ownDesktop), 1);
    EXPECT_EQ(asks(edited.ownDesktop), 1);
    EXPECT_EQ(asks(rig.fake.desktop), 0);  // the main page was not asked
    EXPECT_FALSE(edited.closed);

    agreed.reset();
    rig.window().alertAnswers = {0, 0};  // leave both
    rig.page.askToLeave([&](bool answer) { agreed = answer; });
    rig.fake.queue.drain();
    EXPECT_EQ(agreed, true);
    EXPECT_EQ(rig.window().alerts.size(), 3u);
    EXPECT_EQ(asks(rig.fake.desktop), 1);
}

// A pop-up whose page agrees closes (its page lets go of it), and the round goes on to the next one all
// the same: a picker left untouched must not let a note with a draft close without its question.
TEST_F(PagePopups, APopupThatAgreesAndClosesDoesNotLetTheNextOneGoUnasked) {
    ASSERT_EQ(open(scriptPopup(kPicker)), Kind::OwnWindow);
    auto& picker = last();
    ASSERT_EQ(open(scriptPopup(kPicker)), Kind::OwnWindow);
    auto& note = last();
    note.view.unsavedEdits = true;

    std::optional<bool> agreed;
    rig.window().alertAnswers = {1};  // Stay, on the note's question
    rig.page.askToLeave([&](bool answer) { agreed = answer; });
    rig.fake.queue.drain();
    EXPECT_TRUE(picker.closed);
    EXPECT_EQ(rig.window().alerts.size(), 1u);
    EXPECT_EQ(agreed, false);
    EXPECT_FALSE(note.closed);
}

// A pop-up that goes while its answer is awaited (the user closes it, its web process ends) has nothing
// left to lose: the round goes on, and an answer that still comes later changes nothing.
TEST_F(PagePopups, APopupClosedWhileItsAnswerIsAwaitedLetsTheRoundGoOn) {
    ASSERT_EQ(open(scriptPopup(kPicker)), Kind::OwnWindow);
    auto& busy = last();
    busy.view.busy = true;
    ASSERT_EQ(open(scriptPopup(kPicker)), Kind::OwnWindow);
    auto& after = last();
    after.view.unsavedEdits = true;

    int answers = 0;
    std::optional<bool> agreed;
    rig.window().alertAnswers = {0};  // leave the second pop-up's page
    rig.page.askToLeave([&](bool answer) {
        ++answers;
        agreed = answer;
    });
    rig.fake.queue.drain();
    ASSERT_EQ(busy.view.closeAsksWaiting.size(), 1u);
    EXPECT_FALSE(agreed.has_value());

    busy.close();
    rig.fake.queue.drain();
    EXPECT_EQ(rig.window().alerts.size(), 1u);  // the next pop-up was asked
    EXPECT_EQ(agreed, true);                    // and then the main page, which agreed
    busy.view.closeAsksWaiting.front()(false);
    rig.fake.queue.drain();
    EXPECT_EQ(answers, 1);
}

TEST_F(PagePopups, MenuCommandsReachTheFocusedPopupElseTheMainView) {
    ASSERT_EQ(open(scriptPopup(kPicker)), Kind::OwnWindow);
    auto& popup = last();
    popup.view.loadUri(kPicker);
    rig.view().loadUri(rig.config.home);
    struct Case {
        const char* name;
        std::function<void()> command;
        std::string effect;
    };
    const Case cases[] = {
        {"reload", [&] { rig.page.reload(); }, "reload"},
        {"back", [&] { rig.page.goBack(); }, "goBack"},
        {"forward", [&] { rig.page.goForward(); }, "goForward"},
        {"copy", [&] { rig.page.edit(platform::EditCommand::Copy); }, "edit"},
        {"print", [&] { rig.page.print(); }, "print"},
        {"zoom in", [&] { rig.page.zoom(ZoomStep::In); }, "zoom 1.1"},
    };
    for (const bool focused : {true, false}) {
        popup.active = focused;
        for (const auto& c : cases) {
            rig.fake.desktop.effects.clear();
            popup.ownDesktop.effects.clear();
            rig.page.zoom(ZoomStep::ActualSize);  // the zoom step starts from 100 % each time
            rig.fake.desktop.effects.clear();
            popup.ownDesktop.effects.clear();
            c.command();
            auto& reached = focused ? popup.ownDesktop.effects : rig.fake.desktop.effects;
            auto& spared = focused ? rig.fake.desktop.effects : popup.ownDesktop.effects;
            EXPECT_EQ(reached, std::vector{c.effect})
                << c.name << (focused ? " in the pop-up" : " in the main");
            EXPECT_TRUE(spared.empty()) << c.name;
        }
    }
    // Ctrl+W: only a focused pop-up closes; otherwise the hub hides the main window.
    EXPECT_FALSE(rig.page.closeFocusedPopup());
    EXPECT_FALSE(popup.closed);
    popup.active = true;
    EXPECT_TRUE(rig.page.closeFocusedPopup());
    EXPECT_TRUE(popup.closed);
}

TEST_F(PagePopups, APopupsPageFollowsTheMainRulesInItsOwnWindow) {
    ASSERT_EQ(open(scriptPopup(kPicker)), Kind::OwnWindow);
    auto& popup = last();
    auto& events = popup.events;
    // Its own title; the main window's stays.
    events.titleChanged("Pick a contact");
    EXPECT_EQ(popup.title, "Pick a contact");
    // A foreign link clicked in it goes to the desktop once, counted by its own view's presses (a press
    // numbered lower than one in the main view still counts).
    const std::string foreign = "https://example.com/help";
    // The main view lets it through for its frames and hands it out once its main page's load is stopped;
    // the pop-up hands it out at once, its frames of other sites staying empty.
    EXPECT_EQ(rig.page.decideNavigation({.url = "https://example.com/main", .userAction = 7, .page = 1}),
              platform::NavigationAnswer::Load);
    EXPECT_FALSE(rig.page.pageMayShow({.url = "https://example.com/main"}));
    EXPECT_EQ(events.decideNavigation({.url = foreign, .userAction = 1, .page = 1}),
              platform::NavigationAnswer::Drop);
    EXPECT_EQ(events.decideNavigation({.url = foreign, .userAction = 1, .page = 1}),
              platform::NavigationAnswer::Drop);
    EXPECT_EQ(rig.fake.desktop.openedExternally,
              (std::vector<std::string>{"https://example.com/main", foreign}));
    // A script's data: export opened from it is saved, as from the main page.
    events.popupRequested({.url = "data:text/csv,id%0A4", .userAction = 2, .page = 1});
    EXPECT_EQ(popup.view.downloads, std::vector<std::string>{"data:text/csv,id%0A4"});
    // The backend's pages load after the check of the port's holder, as in the main window.
    rig.mayShow = false;
    EXPECT_EQ(events.decideNavigation({.url = kPicker}), platform::NavigationAnswer::Drop);
    rig.mayShow = true;
    EXPECT_EQ(events.decideNavigation({.url = kPicker}), platform::NavigationAnswer::Load);
    // Its dialogs are its own.
    events.fileChooserRequested(false, [](platform::ChosenFiles) {});
    EXPECT_EQ(popup.fileRequests.size(), 1u);
    EXPECT_FALSE(rig.window().fileChooser);

    // Its web process ends: it closes, with one line.
    events.contentProcessEnded();
    EXPECT_TRUE(popup.closed);
    EXPECT_EQ(rig.notes.count("pop-up window closed: the process showing its page ended"), 1u);
    rig.fake.queue.drain();
    EXPECT_TRUE(rig.page.popupViews().empty());
}

}  // namespace
}  // namespace halvik
