// The navigation rules, and the page's answers to the web view's events and commands on the fake
// platform.
#include "ui/navigation.h"

#include <gtest/gtest.h>

#include "tests/page_rig.h"
#include "ui/status_page.h"

namespace halvik {
namespace {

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
        {"https://127.0.0.1:8780/secure", V::Allow},
        // Only the web's schemes are the backend; others at its host and port are neither shown nor
        // handed out.
        {"file://127.0.0.1:8780/etc/passwd", V::Cancel},
        {"ftp://127.0.0.1:8780/", V::Cancel},
        {"halvik-helper://127.0.0.1:8780/run", V::Cancel},
        {"ws://127.0.0.1:8780/socket", V::Cancel},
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
        // A page's own exports: a blob is judged by the address inside it, a data address only saved.
        {"blob:http://127.0.0.1:8780/2f1e", V::Allow},
        {"blob:https://127.0.0.1:8780/2f1e#part", V::Allow},
        {"BLOB:http://127.0.0.1:8780/2f1e", V::Allow},
        {"blob:http://127.0.0.1:8781/2f1e", V::Cancel},
        {"blob:http://localhost:8780/2f1e", V::Cancel},
        {"blob:http://127.0.0.1/2f1e", V::Cancel},
        {"blob:https://example.com/2f1e", V::Cancel},  // never handed over
        {"blob:http://127.0.0.1:8780@example.com/2f1e", V::Cancel},
        {"blob:http://example.com\\@127.0.0.1:8780/2f1e", V::Cancel},
        {"blob:null/2f1e", V::Cancel},  // made in a page of no origin
        {"blob:blob:http://127.0.0.1:8780/2f1e", V::Cancel},
        {"blob:ws://127.0.0.1:8780/2f1e", V::Cancel},  // only a web address gives a blob its origin
        {"blob:", V::Cancel},
        {"data:text/csv;charset=utf-8,a%2Cb%0A1%2C2", V::SaveOnly},
        {"data:text/html,<b>x</b>", V::SaveOnly},
        {"DATA:application/pdf;base64,JVBERi0=", V::SaveOnly},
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
    EXPECT_EQ(navigationVerdict("blob:http://127.0.0.1/2f1e", 80), V::Allow);
    EXPECT_EQ(navigationVerdict("blob:https://127.0.0.1/2f1e", 443), V::Allow);
}

class WebViewEventsTest : public ::testing::Test {
  protected:
    WebViewEventsTest() { rig_.page.loadHome(); }  // the CRM's home page is loading
    testing::FakeWindow& window() { return rig_.window(); }
    testing::FakeWebView& view() { return rig_.view(); }
    platform::PageEvents& events() { return rig_.page; }
    platform::PageRequests& requests() { return rig_.page; }
    const std::string& lastPage() { return view().htmlLoads.back(); }
    const std::vector<std::string>& opened() { return rig_.fake.desktop.openedExternally; }
    // How many log lines say that `url` was not opened.
    std::size_t refusals(const std::string& url) {
        return rig_.notes.count("not opened on the desktop, no click or key of the user asked for it: " +
                                url);
    }

    testing::PageRig rig_;
};

using A = platform::NavigationAnswer;

platform::NavigationRequest request(std::optional<std::string> url, std::uint64_t userAction = 0,
                                    std::uint64_t page = 1) {
    return {.url = std::move(url), .userAction = userAction, .page = page};
}

TEST_F(WebViewEventsTest, OnlyAUsersActionHandsAnAddressToTheDesktopAndEachActionOnlyOne) {
    struct Case {
        platform::NavigationRequest request;
        A answer;
        bool mainPage;  // the view then stops the load as the main page's (pageMayShow)
        bool opened;
    };
    const Case cases[] = {
        // The backend's pages load in frames and from scripts, with no user action.
        {request("http://127.0.0.1:8780/deals"), A::Load, false, false},
        {request("blob:http://127.0.0.1:8780/2f1e"), A::Load, false, false},
        {request("data:text/csv,a%2Cb"), A::SaveOnly, false, false},
        {request("blob:https://example.com/2f1e", 4), A::Drop, false, false},
        {request("file:///etc/passwd", 1), A::Drop, false, false},  // dropped, and the click is not spent
        {request(std::nullopt, 1), A::Drop, false, false},
        // Other sites' web addresses load in frames, with or without a click (a frame a click inserts).
        {request("https://maps.example.com/embed"), A::Load, false, false},
        {request("https://maps.example.com/clicked", 1), A::Load, false, false},
        {request("ftp://maps.example.com/embed"), A::Drop, false, false},
        {request("mailto:team@example.com"), A::Drop, false, false},
        // The main page's: a script's timer opens nothing; a click opens its address.
        {request("https://example.com/timer"), A::Load, true, false},
        {request("https://example.com/", 1), A::Load, true, true},
        // The same click's script asks for more: a second tab, a mail.
        {request("https://example.com/second", 1), A::Load, true, false},
        {request("mailto:team@example.com", 1), A::Drop, false, false},
        {request("mailto:team@example.com", 2), A::Drop, false, true},
        // An earlier click than the last one that opened something is spent as well.
        {request("https://example.com/late", 1), A::Load, true, false},
    };
    for (const auto& c : cases) {
        const std::size_t before = opened().size();
        EXPECT_EQ(events().decideNavigation(c.request), c.answer) << c.request.url.value_or("(none)");
        if (c.mainPage) {
            EXPECT_FALSE(events().pageMayShow(request(c.request.url)));
        }
        EXPECT_EQ(opened().size(), before + (c.opened ? 1 : 0)) << c.request.url.value_or("(none)");
    }
    EXPECT_EQ(opened(), (std::vector<std::string>{"https://example.com/", "mailto:team@example.com"}));
}

TEST_F(WebViewEventsTest, OnlyTheLatestDecisionForAnAddressCarriesAUserAction) {
    // A click let a frame load this address; later a script sends the main page there.
    EXPECT_EQ(events().decideNavigation(request("https://maps.example.com/", 3)), A::Load);
    EXPECT_EQ(events().decideNavigation(request("https://maps.example.com/")), A::Load);
    EXPECT_FALSE(events().pageMayShow(request("https://maps.example.com/")));
    EXPECT_TRUE(opened().empty());
    EXPECT_EQ(refusals("https://maps.example.com/"), 1u);
    // A decision is taken once: the same address failing again has no action with it.
    EXPECT_EQ(events().decideNavigation(request("https://example.com/", 4)), A::Load);
    EXPECT_FALSE(events().pageMayShow(request("https://example.com/")));
    EXPECT_FALSE(events().pageMayShow(request("https://example.com/")));
    EXPECT_EQ(opened(), std::vector<std::string>{"https://example.com/"});
}

TEST_F(WebViewEventsTest, AnAddressRefusedIsLoggedOncePerPage) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        events().pageMayShow(request("https://maps.example.com/embed", 0, 1));
    }
    for (const char* url : {"https://example.com/", "https://example.com/again"}) {
        events().decideNavigation(request(url, 1, 1));
        events().pageMayShow(request(url, 0, 1));
    }
    EXPECT_EQ(refusals("https://maps.example.com/embed"), 1u);
    EXPECT_EQ(refusals("https://example.com/"), 0u);  // opened
    EXPECT_EQ(refusals("https://example.com/again"), 1u);
    // The next page asks again: one line more.
    events().pageMayShow(request("https://maps.example.com/embed", 0, 2));
    events().decideNavigation(request("mailto:team@example.com", 0, 2));
    events().pageMayShow(request("https://maps.example.com/embed", 0, 2));
    EXPECT_EQ(refusals("https://maps.example.com/embed"), 2u);
    EXPECT_EQ(refusals("mailto:team@example.com"), 1u);
    EXPECT_EQ(opened(), std::vector<std::string>{"https://example.com/"});
}

TEST_F(WebViewEventsTest, AHandOutTheDesktopCannotCarryOutIsLoggedAndShownInTheWindow) {
    rig_.fake.desktop.openFailure = "No application is registered as handling this file";
    events().decideNavigation(request("mailto:team@example.com", 1));
    EXPECT_EQ(rig_.notes.count("the desktop could not open mailto:team@example.com: No application is "
                               "registered as handling this file"),
              1u);
    rig_.useEnglish();
    events().popupRequested(request("https://example.com/", 2));
    EXPECT_EQ(window().notices, (std::vector<std::string>{
                                    "На компьютере нет программы, которая откроет mailto:team@example.com",
                                    "No program on this computer opens https://example.com/"}));
    // One that the desktop carries out says nothing.
    rig_.fake.desktop.openFailure.reset();
    events().popupRequested(request("https://example.com/next", 3));
    EXPECT_EQ(window().notices.size(), 2u);
}

TEST_F(WebViewEventsTest, TheMainPageShowsOnlyTheBackendWhateverItsFramesLoad) {
    struct Case {
        std::string url;
        bool shown;
        bool noted;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8780/deals", true, false},
        {"blob:http://127.0.0.1:8780/2f1e", true, false},
        {"about:blank", true, false},  // a status page
        // Let through for frames, stopped as the main page's answer comes (or its load fails).
        {"https://maps.example.com/embed", false, true},
        {"http://127.0.0.1:8781/", false, true},
        {"data:text/csv,a%2Cb", false, false},  // saved instead
        {"ftp://example.com/", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(events().decideNavigation(request(c.url)) != A::Drop, c.url.rfind("ftp", 0) != 0) << c.url;
        EXPECT_EQ(events().pageMayShow(request(c.url)), c.shown) << c.url;
        EXPECT_EQ(refusals(c.url), c.noted ? 1u : 0u) << c.url;
    }
    EXPECT_TRUE(opened().empty());
}

TEST_F(WebViewEventsTest, APopUpLoadsInTheOneViewWithAFreshRequest) {
    events().popupRequested(request("http://127.0.0.1:8780/deals"));
    EXPECT_EQ(view().uriLoads.back(), "http://127.0.0.1:8780/deals");
    EXPECT_EQ(opened().size(), 0u);
}

TEST_F(WebViewEventsTest, APopUpElsewhereGoesToTheDesktopOnlyOnTheUsersActionWithoutALoadInTheView) {
    const std::size_t loads = view().uriLoads.size();
    events().popupRequested(request("https://docs.example.com/timer"));  // a script's own
    events().popupRequested(request("https://docs.example.com/", 3));
    events().popupRequested(request("file:///etc/passwd", 4));
    events().popupRequested(request("data:text/csv,a%2Cb", 4));  // an export: saved, never shown
    // The same click's script also navigates the page away: the pop-up has spent the click.
    EXPECT_EQ(events().decideNavigation(request("https://docs.example.com/other", 3)), A::Load);
    EXPECT_FALSE(events().pageMayShow(request("https://docs.example.com/other")));
    EXPECT_EQ(view().uriLoads.size(), loads);  // no load whose limit could later stop the page
    EXPECT_EQ(view().downloads, std::vector<std::string>{"data:text/csv,a%2Cb"});
    EXPECT_EQ(opened(), std::vector<std::string>{"https://docs.example.com/"});
    EXPECT_EQ(refusals("https://docs.example.com/timer"), 1u);
    EXPECT_EQ(refusals("https://docs.example.com/other"), 1u);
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

    rig_.useEnglish();
    events().provisionalLoadFailed(platform::LoadFailure::Network);
    EXPECT_EQ(lastPage(),
              statusPageDocument("The CRM is not responding. Press Ctrl+R to retry. Details are in "
                                 "app.log in “~/.local/share/Halvik CRM”."));
}

TEST_F(WebViewEventsTest, APageTitleBecomesTheWindowTitleWheneverItChangesUnlessEmpty) {
    events().pageFinished("Сделки");
    EXPECT_EQ(window().title, "Сделки");
    events().titleChanged("Сделки · 3 new");  // a single-page app, no load
    EXPECT_EQ(window().title, "Сделки · 3 new");
    events().titleChanged("");  // a new page, or a status page, without a title
    events().pageFinished("");
    EXPECT_EQ(window().title, "Сделки · 3 new");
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
        rig_.page.reload();
        EXPECT_EQ(rig_.fake.desktop.effects.back(), c.effect) << c.current.value_or("(none)");
    }
}

TEST_F(WebViewEventsTest, CommandsActOnTheView) {
    auto& effects = rig_.fake.desktop.effects;
    effects.clear();
    rig_.page.goBack();
    rig_.page.goForward();
    rig_.page.loadHome();
    rig_.page.edit(platform::EditCommand::Copy);
    EXPECT_EQ(effects,
              (std::vector<std::string>{"goBack", "goForward", "loadUri http://127.0.0.1:8780/", "edit"}));
}

TEST_F(WebViewEventsTest, EveryLoadOfTheBackendsAddressAsksWhoseServerHoldsThePortFirst) {
    // Links, redirects and frames, pop-ups, Reload and Home: each would send the user's cookies there.
    struct Case {
        const char* what;
        std::function<bool()> loads;  // true when the view went ahead
    };
    const auto decided = [this](const char* url, std::uint64_t action) {
        return [this, url, action] {
            return events().decideNavigation(request(url, action)) == platform::NavigationAnswer::Load;
        };
    };
    const auto effected = [this](std::function<void()> command) {
        return [this, command] {
            const std::size_t before = rig_.fake.desktop.effects.size();
            command();
            return rig_.fake.desktop.effects.size() > before;
        };
    };
    const Case cases[] = {
        {"link", decided("http://127.0.0.1:8780/deals", 1)},
        {"redirect or frame", decided("http://127.0.0.1:8780/login?next=/", 0)},
        {"https", decided("https://127.0.0.1:8780/", 1)},
        {"pop-up", effected([this] { events().popupRequested(request("http://127.0.0.1:8780/new", 1)); })},
        {"reload", effected([this] { rig_.page.reload(); })},
        {"home", effected([this] { rig_.page.loadHome(); })},
    };
    for (const bool mayShow : {true, false}) {
        rig_.mayShow = mayShow;
        for (const Case& c : cases) {
            view().current = "http://127.0.0.1:8780/";
            const int checks = rig_.checks;
            EXPECT_EQ(c.loads(), mayShow) << c.what;
            EXPECT_EQ(rig_.checks, checks + 1) << c.what;
        }
    }
    // What is not the backend's address needs no check: the shell's own pages, a page's own exports.
    const int checks = rig_.checks;
    for (const char* url : {"about:blank", "blob:http://127.0.0.1:8780/2f1e", "data:text/csv,a"}) {
        events().decideNavigation(request(url));
    }
    EXPECT_EQ(rig_.checks, checks);
}

TEST_F(WebViewEventsTest, AnUploadAsksTheWindowsChooserAndPassesTheAnswerBack) {
    for (const bool multiple : {true, false}) {
        std::optional<platform::ChosenFiles> answered;
        requests().fileChooserRequested(multiple, [&](platform::ChosenFiles files) { answered = files; });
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
    requests().downloadStarted(saved);
    EXPECT_EQ(window().saveDialogName, "report 2026.xlsx");
    EXPECT_EQ(window().saveDialogFolder, "/home/u/Downloads");
    EXPECT_TRUE(saved->answers.empty());
    window().saveDialog("/home/u/Downloads/report 2026.xlsx");
    EXPECT_EQ(saved->answers, std::vector<std::string>{"saveTo /home/u/Downloads/report 2026.xlsx"});

    auto dropped = std::make_shared<RecordingDownload>();
    requests().downloadStarted(dropped);
    window().saveDialog(std::nullopt);
    EXPECT_EQ(dropped->answers, std::vector<std::string>{"cancel"});
}

TEST_F(WebViewEventsTest, FinishedAndFailedDownloadsAreNotedInTheLog) {
    requests().downloadFinished("/home/u/Downloads/a.pdf");
    requests().downloadFailed("/home/u/Downloads/b.pdf", "Connection reset");
    EXPECT_EQ(rig_.notes.lines,
              (std::vector<std::string>{"download saved: /home/u/Downloads/a.pdf",
                                        "download failed: /home/u/Downloads/b.pdf: Connection reset"}));
}

}  // namespace
}  // namespace halvik
