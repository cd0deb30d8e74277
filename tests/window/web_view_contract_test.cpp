// What the parts rely on from a web view, as one suite run against both platforms: the fake the unit
// tests trust and the real GtkWebView on WebKit. A page that agrees to close lets go of its pop-up
// window; one that stays keeps it; a closed pop-up reports nothing more; an empty pop-up the script writes
// a document into is placed as written and shows it in a window of its own; a download saved over a file
// the user has replaces it whole, and a cancelled one leaves it as it was. Where WebKit surprises, the fact
// becomes a row here and a change to the fake.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/gtk/runtime/gtk_desktop.h"
#include "platform/gtk/web/gtk_web_view.h"
#include "platform/gtk/window/popup_window.h"
#include "tests/fake_platform.h"
#include "tests/loopback_server.h"
#include "tests/test_support.h"
#include "tests/window/x_session.h"

namespace halvik {
namespace {

// The pop-up's listener: what it was told, and what was told to it after its window closed.
class PopupRecord final : public platform::PopupEvents {
  public:
    void popupOpened(platform::PopupWindow& opened) override { window = &opened; }
    void popupClosed() override {
        ++closes;
        window = nullptr;
    }
    void titleChanged(const std::string& title) override { seen("title " + title); }
    void pageFinished(const std::string& title) override { seen("finished " + title); }
    void leaveAsked(std::function<void(bool leave)> answer) override {
        seen("leave asked");
        answer(leave);
    }

    platform::PopupWindow* window = nullptr;
    int closes = 0;
    bool leave = true;  // the user's answer to the page's question
    std::vector<std::string> events;
    std::vector<std::string> afterClose;

  private:
    void seen(const std::string& event) {
        events.push_back(event);
        if (closes > 0) {
            afterClose.push_back(event);
        }
    }
};

// The main view's listener: pop-ups go where `placement` says, downloads wait for the test.
class MainRecord final : public platform::WindowEvents,
                         public platform::PageEvents,
                         public platform::PageRequests,
                         public platform::NoticeSink {
  public:
    platform::PopupPlacement placePopup(const platform::PopupRequest& request) override {
        placed.push_back(request);
        return placement;
    }
    void titleChanged(const std::string& title) override { titles.push_back(title); }
    void downloadStarted(std::shared_ptr<platform::Download> download) override {
        downloads.push_back(std::move(download));
    }
    void downloadFinished(const std::string& path) override { finished.push_back(path); }
    void downloadFailed(const std::string& path, const std::string&) override { failed.push_back(path); }
    platform::WindowListeners listeners() { return {*this, *this, *this, *this}; }

    platform::PopupPlacement placement;
    std::vector<platform::PopupRequest> placed;
    std::vector<std::string> titles;
    std::vector<std::shared_ptr<platform::Download>> downloads;
    std::vector<std::string> finished;
    std::vector<std::string> failed;
};

// One platform as the contract drives it: a main view showing a page that opens pop-ups and offers
// downloads.
class ContractPlatform {
  public:
    virtual ~ContractPlatform() = default;
    MainRecord main;

    // Runs the platform until `done` holds (within a generous bound); whether it held.
    virtual bool runUntil(const std::function<bool()>& done) = 0;
    // The page opens a pop-up window by script, with a size, reporting to `popup`; `edited`: its page
    // has unsaved edits the user made. Returns once its window is open and its page shown.
    virtual void openPopupWindow(PopupRecord& popup, bool edited) = 0;
    // The pop-up's page closes its window and retitles itself in the same breath, then the main page
    // retitles itself: a barrier for the first two.
    virtual void closeAndRetitle(platform::PopupWindow& popup, const std::string& title,
                                 const std::string& mainTitle) = 0;
    // The page opens an empty window and writes a document titled `title` into it.
    virtual void writeIntoEmptyPopup(const std::string& title) = 0;
    // The page offers `bytes` as an attachment; returns once its download waits for a destination.
    virtual void offerDownload(const std::string& bytes) = 0;
    // Returns once the pop-up's page has done what it was asked before (a round trip to it).
    virtual void roundTrip(PopupRecord& popup) = 0;
};

class FakeContract final : public ContractPlatform {
  public:
    bool runUntil(const std::function<bool()>& done) override {
        fake_.drain();
        return done();
    }
    void openPopupWindow(PopupRecord& popup, bool edited) override {
        windows_.push_back(std::make_unique<testing::FakePopupWindow>(popup));
        windows_.back()->view.unsavedEdits = edited;
    }
    void closeAndRetitle(platform::PopupWindow& popup, const std::string& title,
                         const std::string& mainTitle) override {
        auto& window = dynamic_cast<testing::FakePopupWindow&>(popup);
        window.close();
        if (!window.closed) {
            window.events.titleChanged(title);
        }
        main.titleChanged(mainTitle);
    }
    void writeIntoEmptyPopup(const std::string& title) override {
        const auto placement = main.placePopup({.navigation = {.url = "about:blank", .userAction = 1},
                                                .byScript = true,
                                                .written = true,
                                                .features = {}});
        if (placement.kind == platform::PopupPlacement::Kind::OwnWindow) {
            windows_.push_back(std::make_unique<testing::FakePopupWindow>(*placement.events));
            placement.events->titleChanged(title);
        }
    }
    void roundTrip(PopupRecord&) override { fake_.drain(); }
    void offerDownload(const std::string& bytes) override {
        main.downloadStarted(std::make_shared<testing::FakeDownload>(main, "report.csv", bytes));
    }

  private:
    testing::FakeQueue fake_;
    std::vector<std::unique_ptr<testing::FakePopupWindow>> windows_;
};

// Pages served at one address; what a page does is chosen by its path.
constexpr const char* kPages = R"HTML(<!doctype html><title>page</title><body style="height:100vh">
<script>
if (location.pathname == '/edited') {
  addEventListener('beforeunload', e => { e.preventDefault(); e.returnValue = ''; });
  addEventListener('mousedown', () => document.title = 'touched');
}
</script>)HTML";

class WebKitContract final : public ContractPlatform {
  public:
    WebKitContract() {
        window_ = desktop_.createWindow({.title = "Halvik CRM", .contentWidth = 900, .contentHeight = 600},
                                        {.applicationName = "HalvikCRMApp"}, main.listeners());
        window_->show();
        view().loadUri(pages_.url("/"));
        EXPECT_TRUE(runUntil([&] { return !main.titles.empty() && main.titles.back() == "page"; }));
    }
    bool runUntil(const std::function<bool()>& done) override { return testing::runUntil(done); }
    void openPopupWindow(PopupRecord& popup, bool edited) override {
        main.placement = {platform::PopupPlacement::Kind::OwnWindow, &popup};
        run(view(), "window.open('" + pages_.url(edited ? "/edited" : "/clean") + "', 'p" +
                        std::to_string(++opened_) + "', 'width=400,height=300')");
        ASSERT_TRUE(runUntil([&] { return popup.window != nullptr && shows(popup, "finished page"); }));
        if (edited) {
            // WebKit asks before a page is left only once the user has pressed something in it.
            auto& window = dynamic_cast<platform::GtkPopupWindow&>(*popup.window);
            ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window.gtkWindow())); }));
            const auto at = testing::onScreen(window.webView().widget(), 100, 100);
            ASSERT_TRUE(testing::clickAt(at.x, at.y));
            ASSERT_TRUE(runUntil([&] { return shows(popup, "title touched"); }));
        }
    }
    void closeAndRetitle(platform::PopupWindow& popup, const std::string& title,
                         const std::string& mainTitle) override {
        run(dynamic_cast<platform::GtkWebView&>(popup.webView()),
            "window.close(); document.title = '" + title + "'");
        run(view(), "document.title = '" + mainTitle + "'");
    }
    void writeIntoEmptyPopup(const std::string& title) override {
        run(view(), "const w = window.open(); w.document.write('<title>" + title +
                        "</title><h1>Invoice</h1>'); w.document.close()");
    }
    void offerDownload(const std::string& bytes) override {
        downloads_.push_back(
            std::make_unique<testing::LoopbackServer>(200, testing::LoopbackServer::Mode::Answer, bytes));
        const auto before = main.downloads.size();
        view().download(downloads_.back()->url("/report.csv"));
        ASSERT_TRUE(runUntil([&] { return main.downloads.size() > before; }));
    }

    void roundTrip(PopupRecord& popup) override {
        const std::string title = "trip " + std::to_string(++trips_);
        run(dynamic_cast<platform::GtkWebView&>(popup.window->webView()), "document.title = '" + title + "'");
        ASSERT_TRUE(runUntil([&] { return shows(popup, "title " + title); }));
    }

  private:
    platform::GtkWebView& view() { return dynamic_cast<platform::GtkWebView&>(window_->webView()); }
    static bool shows(const PopupRecord& popup, const std::string& event) {
        return std::find(popup.events.begin(), popup.events.end(), event) != popup.events.end();
    }
    static void run(platform::GtkWebView& web, const std::string& script) {
        webkit_web_view_evaluate_javascript(web.view(), script.c_str(), -1, nullptr, nullptr, nullptr,
                                            nullptr, nullptr);
    }

    testing::TempDir temp_;
    testing::LoopbackServer pages_{200, testing::LoopbackServer::Mode::Answer, kPages};
    std::vector<std::unique_ptr<testing::LoopbackServer>> downloads_;
    platform::GtkDesktop desktop_{nullptr, temp_ / "settings.ini"};
    std::unique_ptr<platform::Window> window_;
    int opened_ = 0;
    int trips_ = 0;
};

template <typename Platform>
class WebViewContract : public ::testing::Test {
  protected:
    Platform platform;
    testing::TempDir temp;
};

using Platforms = ::testing::Types<FakeContract, WebKitContract>;
class PlatformNames {
  public:
    template <typename T>
    static std::string GetName(int) {
        return std::is_same_v<T, FakeContract> ? "Fake" : "WebKit";
    }
};
TYPED_TEST_SUITE(WebViewContract, Platforms, PlatformNames);

TYPED_TEST(WebViewContract, APageThatAgreesToCloseLetsGoOfItsPopupWindow) {
    auto& platform = this->platform;
    PopupRecord popup;
    platform.openPopupWindow(popup, false);
    ASSERT_NE(popup.window, nullptr);
    std::optional<bool> agreed;
    popup.window->webView().askToClose([&](bool answer) { agreed = answer; });
    ASSERT_TRUE(platform.runUntil([&] { return agreed.has_value() && popup.closes > 0; }));
    EXPECT_EQ(agreed, true);
    EXPECT_EQ(popup.closes, 1);
}

TYPED_TEST(WebViewContract, APageWhoseUserStaysKeepsItsPopupWindow) {
    auto& platform = this->platform;
    PopupRecord popup;
    platform.openPopupWindow(popup, true);
    ASSERT_NE(popup.window, nullptr);
    popup.leave = false;
    std::optional<bool> agreed;
    popup.window->webView().askToClose([&](bool answer) { agreed = answer; });
    ASSERT_TRUE(platform.runUntil([&] { return agreed.has_value(); }));
    EXPECT_EQ(agreed, false);
    EXPECT_EQ(std::count(popup.events.begin(), popup.events.end(), "leave asked"), 1);

    // Asked again, and this time left: the window goes. (Asked again before the page had taken in the
    // first answer, WebKit 2.50 left the second agreement without its close.)
    platform.roundTrip(popup);
    popup.leave = true;
    agreed.reset();
    popup.window->webView().askToClose([&](bool answer) { agreed = answer; });
    ASSERT_TRUE(platform.runUntil([&] { return agreed.has_value() && popup.closes > 0; }))
        << ::testing::PrintToString(popup.events) << " agreed " << agreed.value_or(false);
    EXPECT_EQ(agreed, true);
}

// Its owner may drop the pop-up's listener as soon as it hears of the close, while the view is destroyed
// only later: what the page does meanwhile must reach no one.
TYPED_TEST(WebViewContract, AClosedPopupWindowReportsNothingMore) {
    auto& platform = this->platform;
    PopupRecord popup;
    platform.openPopupWindow(popup, false);
    ASSERT_NE(popup.window, nullptr);
    platform::PopupWindow& window = *popup.window;
    platform.closeAndRetitle(window, "after", "barrier");
    ASSERT_TRUE(platform.runUntil([&] {
        return popup.closes > 0 && !platform.main.titles.empty() && platform.main.titles.back() == "barrier";
    }));
    EXPECT_EQ(popup.closes, 1);
    EXPECT_EQ(popup.window, nullptr);
    EXPECT_TRUE(popup.afterClose.empty()) << popup.afterClose.front();
}

TYPED_TEST(WebViewContract, AnEmptyPopupWrittenByScriptIsPlacedAsWrittenAndShowsItsDocument) {
    auto& platform = this->platform;
    PopupRecord popup;
    platform.main.placement = {platform::PopupPlacement::Kind::OwnWindow, &popup};
    platform.writeIntoEmptyPopup("Invoice 42");
    ASSERT_TRUE(platform.runUntil([&] { return popup.window != nullptr; }));
    ASSERT_EQ(platform.main.placed.size(), 1u);
    const auto& request = platform.main.placed.front();
    EXPECT_TRUE(request.written);
    EXPECT_TRUE(request.byScript);
    EXPECT_EQ(request.navigation.url, "about:blank");
    EXPECT_TRUE(platform.runUntil([&] {
        return std::find(popup.events.begin(), popup.events.end(), "title Invoice 42") != popup.events.end();
    }));
}

TYPED_TEST(WebViewContract, ADownloadSavedOverAFileReplacesItWholeAndACancelLeavesIt) {
    auto& platform = this->platform;
    const auto file = this->temp / "report.csv";
    testing::writeFile(file, "old,report\n");

    platform.offerDownload("id,name\n1,Ann\n");
    platform.main.downloads.back()->cancel();
    platform.offerDownload("id,name\n2,Bob\n");
    platform.main.downloads.back()->saveTo(file.string());
    ASSERT_TRUE(
        platform.runUntil([&] { return !platform.main.finished.empty() || !platform.main.failed.empty(); }));
    EXPECT_EQ(platform.main.finished, std::vector<std::string>{file.string()});
    EXPECT_EQ(testing::readFile(file), "id,name\n2,Bob\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(this->temp.path()), {}), 1)
        << "a temporary is left";
}

}  // namespace
}  // namespace halvik
