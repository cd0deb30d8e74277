// The launch sequence on the fake platform: what is shown, checked and started, in which order.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "app/app_delegate.h"
#include "tests/installed_shell.h"
#include "tests/test_support.h"
#include "ui/status_page.h"

namespace halvik {
namespace {

namespace fs = std::filesystem;
using testing::InstalledShell;

constexpr const char* kStartingRu = "Запуск CRM…";
constexpr const char* kStartingEn = "Starting the CRM…";
constexpr const char* kDamagedRu =
    "Приложение повреждено: не найден launcher.sh. Установите Halvik CRM заново.";
constexpr const char* kDamagedEn =
    "The app is damaged: launcher.sh is missing. Please install Halvik CRM again.";

TEST(Launch, WindowThenSigtermHandlingThenTheStartingPageThenOneProbeOfHome) {
    InstalledShell installed;
    AppDelegate& shell = installed.launch();
    EXPECT_TRUE(shell.hasWindow());
    EXPECT_TRUE(shell.hasSignalSource());
    EXPECT_EQ(installed.fake.desktop.webView->htmlLoads,
              std::vector<std::string>{statusPageDocument(kStartingRu)});
    // The same page from the view's first moment, so that the page's process starts with the window.
    EXPECT_EQ(installed.fake.desktop.webView->settings.firstDocument, statusPageDocument(kStartingRu));
    EXPECT_EQ(installed.fake.probe.urls, std::vector<std::string>{"http://127.0.0.1:8780/"});
    EXPECT_EQ(installed.fake.probe.timeouts, std::vector<double>{1.0});
    // Nothing is started before the probe has answered.
    EXPECT_TRUE(installed.fake.launcher.prepared.empty());
}

TEST(Launch, BeforeTheBusAnswersTheWindowIsMadeUnshownAndLoadingThenShownThenTheLaunchProbesHome) {
    InstalledShell installed;
    installed.fake.application.run(installed.shell());  // GTK up, the bus not asked yet
    ASSERT_TRUE(installed.shell().hasWindow());
    testing::FakeWindow& window = *installed.fake.desktop.window;
    EXPECT_FALSE(window.shown);  // a second start throws it away unseen
    EXPECT_EQ(installed.fake.desktop.webView->settings.firstDocument, statusPageDocument(kStartingRu));
    EXPECT_EQ(installed.fake.desktop.webView->settings.firstWords, kStartingRu);
    EXPECT_FALSE(installed.shell().hasSignalSource());

    // The one to run: shown while the launch waits for the page's sandbox; nothing else yet.
    installed.shell().applicationWillFinishLaunching();
    EXPECT_TRUE(window.shown);
    EXPECT_TRUE(installed.fake.probe.urls.empty());
    EXPECT_FALSE(installed.shell().hasSignalSource());

    installed.shell().applicationDidFinishLaunching();
    EXPECT_EQ(installed.fake.desktop.window, &window);  // the same window, built once
    EXPECT_TRUE(installed.shell().hasSignalSource());
    EXPECT_EQ(installed.fake.probe.urls, std::vector<std::string>{"http://127.0.0.1:8780/"});
    EXPECT_EQ(
        std::count(installed.fake.desktop.effects.begin(), installed.fake.desktop.effects.end(), "show"), 1);
}

TEST(Launch, AServerThatAlreadyAnswersIsShownWithNoBackendNoLogAndNoTunnel) {
    InstalledShell installed;
    installed.installProxy();
    AppDelegate& shell = installed.launch({{.ready = true}});
    installed.fake.queue.advance(30);
    EXPECT_EQ(installed.homeLoads(), std::vector<std::string>{"http://127.0.0.1:8780/"});
    EXPECT_TRUE(installed.fake.launcher.prepared.empty());
    EXPECT_TRUE(shell.services().empty());
    EXPECT_FALSE(shell.tunnel().hasTimer());
    EXPECT_FALSE(shell.log().isOpen());
    EXPECT_FALSE(fs::exists(installed.config.dataDir));
    EXPECT_EQ(installed.fake.probe.urls.size(), 1u);
}

TEST(Launch, AServerAnsweringBeforeTheWindowIsTheViewsFirstLoadWithNoStartingPageAndNoSecondLoad) {
    InstalledShell installed;
    installed.fake.probe.nowAnswers = {true};
    AppDelegate& shell = installed.launch({{.ready = true}});
    installed.fake.queue.advance(30);
    const auto& view = *installed.fake.desktop.webView;
    EXPECT_EQ(view.settings.firstAddress, "http://127.0.0.1:8780/");
    EXPECT_TRUE(view.settings.firstDocument.empty());
    EXPECT_EQ(view.settings.firstWords, kStartingRu);  // still drawn while the view cannot be made
    // Neither the starting page nor the home page a second time once the launch finds the server too.
    EXPECT_TRUE(view.htmlLoads.empty());
    EXPECT_TRUE(installed.homeLoads().empty());
    EXPECT_EQ(installed.fake.probe.urls.size(), 1u);
    EXPECT_TRUE(installed.fake.launcher.prepared.empty());
    EXPECT_FALSE(shell.log().isOpen());
}

TEST(Launch, TheEarlyLookLeavesTheUsualStartWhenTheServerIsGoneByTheLaunchOrALastPageWaits) {
    {
        // Answered before the window, gone by the launch: the backend starts and its answer loads home.
        InstalledShell installed;
        installed.fake.probe.nowAnswers = {true};
        installed.launch({{.ready = false}, {.ready = true}});
        installed.fake.queue.advance(0.01);
        ASSERT_EQ(installed.fake.launcher.prepared.size(), 1u);
        installed.fake.queue.advance(1);
        EXPECT_EQ(installed.homeLoads(), std::vector<std::string>{"http://127.0.0.1:8780/"});
    }
    {
        // A page the last run left comes back with its history: the starting page first, as always, and
        // no look before the window.
        InstalledShell installed;
        installed.fake.probe.nowAnswers = {true};
        fs::create_directories(installed.config.stateDir);
        testing::writeFile(installed.config.stateDir / "last-page",
                           "[last page]\naddress=http://127.0.0.1:8780/deals/7\nhistory=c2Vzc2lvbjo=\n");
        installed.launch({{.ready = true}});
        installed.fake.queue.advance(1);
        EXPECT_TRUE(installed.fake.probe.nowAsked.empty());
        EXPECT_EQ(installed.fake.desktop.webView->settings.firstDocument, statusPageDocument(kStartingRu));
        EXPECT_TRUE(installed.fake.desktop.webView->settings.firstAddress.empty());
        EXPECT_EQ(installed.fake.desktop.webView->restored, std::vector<std::string>{"session:"});
    }
}

TEST(Launch, WithAServerAlreadyAnsweringTheFirstLineOfTheShellsOpensThePrivateLog) {
    InstalledShell installed;
    AppDelegate& shell = installed.launch({{.ready = true}});
    installed.fake.queue.advance(30);
    ASSERT_TRUE(installed.fake.launcher.prepared.empty());
    auto& requests = dynamic_cast<platform::PageRequests&>(*installed.fake.desktop.webView->page);
    EXPECT_FALSE(requests.permissionRequested(
        {.kind = platform::PermissionKind::Camera, .pageUrl = installed.config.home}));
    EXPECT_TRUE(shell.log().isOpen());
    const auto log = installed.config.dataDir / "app.log";
    EXPECT_EQ(testing::readFile(log),
              "[app] permission denied: camera, asked by " + installed.config.home + "\n");
    EXPECT_EQ(testing::permissions(log), 0600u);
    EXPECT_EQ(testing::permissions(installed.config.dataDir), 0700u);
}

TEST(Launch, NoServerStartsTheBackendFromTheResourceFolder) {
    InstalledShell installed;
    AppDelegate& shell = installed.launch({{.ready = false}});
    installed.fake.queue.advance(0.01);
    ASSERT_EQ(installed.fake.launcher.prepared.size(), 1u);
    const auto& spec = installed.fake.launcher.prepared[0]->spec();
    EXPECT_EQ(spec.executable, "/bin/bash");
    EXPECT_EQ(spec.arguments, std::vector<std::string>{installed.launcher().string()});
    EXPECT_TRUE(shell.log().isOpen());
    struct stat output {};
    ASSERT_EQ(::fstat(spec.outputFd, &output), 0);
    EXPECT_TRUE(S_ISFIFO(output.st_mode));  // read by the log
    EXPECT_NE(spec.outputFd, shell.log().fd());
}

TEST(Launch, AMissingOrUnusableLauncherShowsTheDamagedPageAndDoesNothingElse) {
    struct Case {
        const char* name;
        std::function<void(InstalledShell&)> damage;
        bool english;
    };
    const Case cases[] = {
        {"missing", [](InstalledShell& s) { fs::remove(s.launcher()); }, false},
        {"not executable",
         [](InstalledShell& s) {
             fs::permissions(s.launcher(), fs::perms::owner_read | fs::perms::owner_write);
         },
         true},
        {"a directory",
         [](InstalledShell& s) {
             fs::remove(s.launcher());
             fs::create_directory(s.launcher());
         },
         false},
        {"no resource folder known", [](InstalledShell& s) { s.installation.resourceDir.reset(); }, true},
    };
    for (const auto& c : cases) {
        InstalledShell installed;
        installed.installProxy();
        c.damage(installed);
        if (c.english) {
            installed.useEnglish();
        }
        AppDelegate& shell = installed.launch({{.ready = true}});
        installed.fake.queue.advance(30);
        EXPECT_EQ(installed.fake.desktop.webView->htmlLoads,
                  (std::vector<std::string>{statusPageDocument(c.english ? kStartingEn : kStartingRu),
                                            statusPageDocument(c.english ? kDamagedEn : kDamagedRu)}))
            << c.name;
        EXPECT_TRUE(installed.fake.probe.urls.empty()) << c.name;
        EXPECT_TRUE(installed.fake.launcher.prepared.empty()) << c.name;
        EXPECT_FALSE(shell.log().isOpen()) << c.name;
        EXPECT_FALSE(fs::exists(installed.log())) << c.name;
        EXPECT_TRUE(installed.homeLoads().empty()) << c.name;
    }
}

TEST(Launch, APortNoConnectionCanUseIsNamedInsteadOfAnyProbe) {
    struct Case {
        std::int64_t port;
        bool english;
        std::string text;
    };
    const Case cases[] = {
        {0, false, "Порт CRM_PORT=0 не подходит: укажите число от 1 до 65535."},
        {65536, true, "CRM_PORT=65536 is not a usable port: set a number from 1 to 65535."},
        {-8780, true, "CRM_PORT=-8780 is not a usable port: set a number from 1 to 65535."},
    };
    for (const auto& c : cases) {
        InstalledShell installed;
        installed.config.port = c.port;
        installed.config.home = homeUrl(c.port);
        if (c.english) {
            installed.useEnglish();
        }
        installed.launch();
        installed.fake.queue.advance(30);
        EXPECT_TRUE(installed.showed(c.english ? kStartingEn : kStartingRu)) << c.port;
        EXPECT_EQ(installed.fake.desktop.webView->htmlLoads.back(), statusPageDocument(c.text)) << c.port;
        EXPECT_TRUE(installed.fake.probe.urls.empty()) << c.port;
        EXPECT_TRUE(installed.fake.launcher.prepared.empty()) << c.port;
    }
}

TEST(Launch, ThePortsAtTheEdgesOfTheRangeAreProbed) {
    for (const std::int64_t port : {1, 65535}) {
        InstalledShell installed;
        installed.config.port = port;
        installed.config.home = homeUrl(port);
        installed.launch();
        EXPECT_EQ(installed.fake.probe.urls, std::vector<std::string>{homeUrl(port)}) << port;
    }
}

}  // namespace
}  // namespace halvik
