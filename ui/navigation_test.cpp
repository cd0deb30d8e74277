// The navigation rules and the web view's events and commands on the fake platform.
#include "ui/navigation.h"

#include <gtest/gtest.h>

#include "app/app_delegate.h"
#include "tests/installed_shell.h"
#include "ui/status_page.h"

namespace halvik {
namespace {

using testing::InstalledShell;
using V = NavigationVerdict;
using namespace std::string_literals;

TEST(NavigationVerdict, KeepsTheWindowOnTheBackendsOwnPages) {
    struct Case {
        std::optional<std::string> url;
        NavigationVerdict verdict;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8780/", V::Allow},
        {"http://127.0.0.1:8780/deals?id=4#notes", V::Allow},
        {"https://127.0.0.1:8780/secure", V::Allow},  // the scheme is not compared
        {"about:blank", V::Allow},
        {"about:srcdoc", V::Allow},
        {"http://localhost:8780/", V::HandOver},  // hosts are compared as text
        {"http://127.0.0.1:8781/", V::HandOver},
        {"http://127.0.0.1/", V::HandOver},  // no port written: the scheme's own, 80
        {"http://127.0.0.1:80/", V::HandOver},
        {"https://example.com/", V::HandOver},
        {"http://127.0.0.1:8780@example.com/", V::HandOver},  // the host is example.com
        // A web view reads "\" as "/": the host is example.com there.
        {"http://example.com\\@127.0.0.1:8780/", V::HandOver},
        {"mailto:team@example.com", V::HandOver},
        {"file:///etc/passwd", V::Cancel},
        {"javascript:alert(1)", V::Cancel},
        {"data:text/html,<b>x</b>", V::Cancel},
        {"blob:http://127.0.0.1:8780/2f1e", V::Cancel},
        {"ftp://example.com/file", V::Cancel},
        {"halvik-helper://run", V::Cancel},
        {"not a url", V::Cancel},
        {"http://127.0.0.1:8780\0/"s, V::Cancel},  // a NUL ends the text GUri reads
        {"https://example.com/\0"s, V::Cancel},
        {"", V::Cancel},
        {std::nullopt, V::Cancel},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(navigationVerdict(c.url, 8780), c.verdict) << c.url.value_or("(none)");
    }
    EXPECT_EQ(navigationVerdict("http://127.0.0.1:9000/", 9000), V::Allow);
    EXPECT_EQ(navigationVerdict("http://127.0.0.1:8780/", 9000), V::HandOver);
    // The web view leaves a web scheme's own port out of the addresses it hands over.
    EXPECT_EQ(navigationVerdict("http://127.0.0.1/", 80), V::Allow);
    EXPECT_EQ(navigationVerdict("http://127.0.0.1:80/", 80), V::Allow);
    EXPECT_EQ(navigationVerdict("https://127.0.0.1/", 443), V::Allow);
    EXPECT_EQ(navigationVerdict("https://127.0.0.1/", 80), V::HandOver);
    EXPECT_EQ(navigationVerdict("mailto:x@127.0.0.1", 80), V::HandOver);
}

class WebViewEventsTest : public ::testing::Test {
  protected:
    WebViewEventsTest() {
        installed_.launch({{.ready = true}});
        queue().advance(0.01);  // the CRM's home page is loading
    }
    testing::FakeQueue& queue() { return installed_.fake.queue; }
    testing::FakeWindow& window() { return *installed_.fake.desktop.window; }
    testing::FakeWebView& view() { return *installed_.fake.desktop.webView; }
    platform::WindowEvents& events() { return window().events; }
    const std::string& lastPage() { return view().htmlLoads.back(); }

    InstalledShell installed_;
};

TEST_F(WebViewEventsTest, OtherAddressesGoToTheDesktopAndTheWindowStays) {
    EXPECT_TRUE(events().decideNavigation("http://127.0.0.1:8780/deals"));
    EXPECT_FALSE(events().decideNavigation("https://example.com/"));
    EXPECT_FALSE(events().decideNavigation("mailto:team@example.com"));
    EXPECT_FALSE(events().decideNavigation("file:///etc/passwd"));
    EXPECT_FALSE(events().decideNavigation(std::nullopt));
    EXPECT_EQ(installed_.fake.desktop.openedExternally,
              (std::vector<std::string>{"https://example.com/", "mailto:team@example.com"}));
}

TEST_F(WebViewEventsTest, APopUpLoadsInTheOneViewWithAFreshRequest) {
    events().popupRequested("http://127.0.0.1:8780/deals");
    EXPECT_EQ(view().uriLoads.back(), "http://127.0.0.1:8780/deals");
    EXPECT_EQ(installed_.fake.desktop.openedExternally.size(), 0u);
}

TEST_F(WebViewEventsTest, APopUpElsewhereGoesToTheDesktopWithoutALoadInTheView) {
    const std::size_t loads = view().uriLoads.size();
    events().popupRequested("https://docs.example.com/");
    events().popupRequested("file:///etc/passwd");
    EXPECT_EQ(view().uriLoads.size(), loads);  // no load whose limit could later stop the page
    EXPECT_EQ(installed_.fake.desktop.openedExternally,
              std::vector<std::string>{"https://docs.example.com/"});
}

TEST_F(WebViewEventsTest, OnlyANetworkFailureOrALostContentProcessShowsTheNotRespondingPage) {
    const std::string notResponding = statusPageDocument(
        "CRM не отвечает. Нажмите Ctrl+R, чтобы повторить. Подробности в файле app.log в папке "
        "«~/.local/share/Halvik CRM».");
    const std::size_t pages = view().htmlLoads.size();
    events().provisionalLoadFailed(platform::LoadFailure::Replaced);
    events().provisionalLoadFailed(platform::LoadFailure::StoppedByPolicy);
    EXPECT_EQ(view().htmlLoads.size(), pages);

    events().provisionalLoadFailed(platform::LoadFailure::Network);
    EXPECT_EQ(lastPage(), notResponding);
    events().contentProcessEnded();
    EXPECT_EQ(view().htmlLoads.size(), pages + 2);
    EXPECT_EQ(lastPage(), notResponding);

    installed_.useEnglish();
    events().provisionalLoadFailed(platform::LoadFailure::Network);
    EXPECT_EQ(lastPage(),
              statusPageDocument("The CRM is not responding. Press Ctrl+R to retry. Details are in "
                                 "app.log in “~/.local/share/Halvik CRM”."));
}

TEST_F(WebViewEventsTest, APageTitleBecomesTheWindowTitleUnlessEmpty) {
    events().pageFinished("Сделки");
    EXPECT_EQ(window().title, "Сделки");
    events().pageFinished("");  // a status page
    EXPECT_EQ(window().title, "Сделки");
}

TEST_F(WebViewEventsTest, ReloadReloadsACrmPageAndTurnsAStatusPageIntoHome) {
    struct Case {
        std::optional<std::string> current;
        std::string effect;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8780/deals", "reload"},
        {"http://127.0.0.1:9999/other", "reload"},  // the port is not compared here
        {"about:blank", "loadUri http://127.0.0.1:8780/"},
        {"http://localhost:8780/", "loadUri http://127.0.0.1:8780/"},
        {std::nullopt, "loadUri http://127.0.0.1:8780/"},
    };
    for (const auto& c : cases) {
        view().current = c.current;
        installed_.shell().reload();
        EXPECT_EQ(installed_.fake.desktop.effects.back(), c.effect) << c.current.value_or("(none)");
    }
}

TEST_F(WebViewEventsTest, CommandsActOnTheViewAndTheWindow) {
    auto& effects = installed_.fake.desktop.effects;
    AppDelegate& shell = installed_.shell();
    effects.clear();
    window().shown = false;
    shell.goBack();
    shell.goForward();
    shell.goHome();
    shell.showWindow();
    shell.toggleFullScreen();
    EXPECT_EQ(effects, (std::vector<std::string>{"goBack", "goForward", "loadUri http://127.0.0.1:8780/",
                                                 "show", "toggleFullScreen"}));
    EXPECT_TRUE(window().shown);
}

TEST_F(WebViewEventsTest, AnUploadAsksTheWindowsChooserAndPassesTheAnswerBack) {
    for (const bool multiple : {true, false}) {
        std::optional<platform::ChosenFiles> answered;
        events().fileChooserRequested(multiple, [&](platform::ChosenFiles files) { answered = files; });
        EXPECT_EQ(window().fileChooserMultiple, multiple);
        ASSERT_TRUE(window().fileChooser);
        EXPECT_FALSE(answered);  // the page waits for the user
        window().fileChooser(multiple ? platform::ChosenFiles({"/tmp/a", "/tmp/b"}) : std::nullopt);
        ASSERT_TRUE(answered);
        EXPECT_EQ(*answered, multiple ? platform::ChosenFiles({"/tmp/a", "/tmp/b"}) : std::nullopt);
    }
}

class RecordingDownload final : public platform::Download {
  public:
    std::string suggestedFileName() override { return "report 2026.xlsx"; }
    void saveTo(const std::string& path) override { answers.push_back("saveTo " + path); }
    void cancel() override { answers.push_back("cancel"); }
    std::vector<std::string> answers;
};

TEST_F(WebViewEventsTest, ADownloadAsksWhereToSaveItAndLogsHowItEnded) {
    auto saved = std::make_shared<RecordingDownload>();
    events().downloadStarted(saved);
    EXPECT_EQ(window().saveDialogName, "report 2026.xlsx");
    EXPECT_EQ(window().saveDialogFolder, "/home/u/Downloads");
    EXPECT_TRUE(saved->answers.empty());
    window().saveDialog("/home/u/Downloads/report 2026.xlsx");
    EXPECT_EQ(saved->answers, std::vector<std::string>{"saveTo /home/u/Downloads/report 2026.xlsx"});

    auto dropped = std::make_shared<RecordingDownload>();
    events().downloadStarted(dropped);
    window().saveDialog(std::nullopt);
    EXPECT_EQ(dropped->answers, std::vector<std::string>{"cancel"});
}

TEST(DownloadLog, FinishedAndFailedDownloadsAreNotedInTheLog) {
    InstalledShell installed;
    AppDelegate& shell = installed.launch({{.ready = false}, {.ready = true}});
    installed.fake.queue.advance(1);
    platform::WindowEvents& events = installed.fake.desktop.window->events;
    events.downloadFinished("/home/u/Downloads/a.pdf");
    events.downloadFailed("/home/u/Downloads/b.pdf", "Connection reset");
    const std::string log = testing::readFile(installed.log());
    EXPECT_NE(log.find("[app] download saved: /home/u/Downloads/a.pdf\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[app] download failed: /home/u/Downloads/b.pdf: Connection reset\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(shell.logIsOpen());
}

}  // namespace
}  // namespace halvik
