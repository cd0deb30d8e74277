// Whose server is shown, on the fake platform: the port's holder is scripted, at the launch and in the
// readiness wait after the shell's own backend starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "app/app_delegate.h"
#include "tests/installed_shell.h"
#include "ui/status_page.h"

namespace halvik {
namespace {

namespace fs = std::filesystem;
using platform::PortHolder;
using testing::InstalledShell;
using testing::readFile;

// The fake names this user "me" and the next uid "nobody".
PortHolder user(uid_t uid) {
    return {.kind = PortHolder::Kind::Found, .uid = uid};
}
PortHolder anotherUser() {
    return user(::geteuid() + 1);
}
PortHolder me() {
    return user(::geteuid());
}

std::string heldRu(const std::string& who) {
    return "Порт 8780 занят программой другого пользователя (" + who +
           "). Halvik CRM не открывает её, чтобы не передать ей ваши данные для входа. Выберите другой порт "
           "в "
           "переменной CRM_PORT.";
}
std::string heldEn(const std::string& who) {
    return "Port 8780 is held by another user's program (" + who +
           "). Halvik CRM does not open it, so that your login details do not reach it. Choose another port "
           "with CRM_PORT.";
}
constexpr const char* kUnknownRu =
    "На порту 8780 отвечает программа, владельца которой не удалось определить. Halvik CRM не открывает её, "
    "чтобы не передать ей ваши данные для входа. Подробности в файле app.log в папке «~/.local/share/Halvik "
    "CRM».";
constexpr const char* kUnknownEn =
    "A program answers on port 8780, but its owner could not be determined. Halvik CRM does not open it, so "
    "that your login details do not reach it. Details are in app.log in “~/.local/share/Halvik CRM”.";

TEST(ServerOwner, AnotherUsersListenerAtLaunchGetsNoRequestAndNoBackendStartsAndThePageAndLogSaySo) {
    struct Case {
        bool english;
        std::string name;  // the holder's in the password database
        std::string page;
        std::string logLine;
    };
    const uid_t other = ::geteuid() + 1;
    const std::string uid = "uid " + std::to_string(other);
    const Case cases[] = {
        {false, "nobody", heldRu("nobody"), "nobody, " + uid},
        {true, "nobody", heldEn("nobody"), "nobody, " + uid},
        {true, "", heldEn(uid), uid},
    };
    for (const auto& c : cases) {
        InstalledShell installed;
        installed.installProxy();
        if (c.english) {
            installed.useEnglish();
        }
        installed.fake.ports.holder = user(other);
        installed.fake.users.names[other] = c.name;
        AppDelegate& shell = installed.launch({{.ready = true}});
        installed.fake.queue.advance(30);
        // Looked at before the window is made and at the launch; probed neither time.
        EXPECT_EQ(installed.fake.ports.asked, (std::vector<int>{8780, 8780}));
        EXPECT_TRUE(installed.fake.probe.urls.empty()) << c.page;
        EXPECT_TRUE(installed.fake.probe.nowAsked.empty()) << c.page;
        EXPECT_EQ(installed.fake.desktop.webView->htmlLoads.back(), statusPageDocument(c.page));
        EXPECT_TRUE(installed.homeLoads().empty());
        EXPECT_TRUE(installed.fake.launcher.prepared.empty());
        EXPECT_TRUE(shell.services().empty());
        EXPECT_FALSE(shell.tunnel().hasTimer());
        EXPECT_EQ(readFile(installed.log()),
                  "[app] port 8780 is held by another user's program (" + c.logLine + "): not shown\n");
    }
}

TEST(ServerOwner, TheOwnUsersServerIsShownAfterChecksBeforeAndAfterTheProbe) {
    InstalledShell installed;
    installed.fake.ports.holder = me();
    AppDelegate& shell = installed.launch({{.ready = true}});
    installed.fake.queue.advance(30);
    // Before the window is made (its probe had no answer), before and after the launch's probe, as it loads.
    EXPECT_EQ(installed.fake.ports.asked, (std::vector<int>{8780, 8780, 8780, 8780}));
    EXPECT_EQ(installed.homeLoads(), std::vector<std::string>{"http://127.0.0.1:8780/"});
    EXPECT_FALSE(shell.log().isOpen());
}

TEST(ServerOwner, AnAnswerWhoseOwnerCannotBeToldOrIsAnotherUserAfterTheProbeIsNotShown) {
    struct Case {
        const char* name;
        std::vector<PortHolder> holders;  // before the window is made and the probe, after the probe
        bool english;
        std::string page;
        std::string logLine;
    };
    const Case cases[] = {
        {"no listener in the tables",
         {{}, {}, {}},
         false,
         kUnknownRu,
         "the owner of the server answering on port 8780 cannot be told (no listener for 127.0.0.1:8780 in "
         "the "
         "kernel's socket tables): not shown"},
        {"tables unreadable",
         {{.kind = PortHolder::Kind::Unknown, .reason = "/proc/net/tcp: Permission denied"},
          {.kind = PortHolder::Kind::Unknown, .reason = "/proc/net/tcp: Permission denied"},
          {.kind = PortHolder::Kind::Unknown, .reason = "/proc/net/tcp: Permission denied"}},
         true,
         kUnknownEn,
         "the owner of the server answering on port 8780 cannot be told (/proc/net/tcp: Permission denied): "
         "not shown"},
        {"another user's listener came while the probe was out",
         {{}, {}, anotherUser()},
         true,
         heldEn("nobody"),
         "port 8780 is held by another user's program (nobody, uid " + std::to_string(::geteuid() + 1) +
             "): not shown"},
        {"the own user's listener was replaced by another user's",
         {me(), me(), anotherUser()},
         false,
         heldRu("nobody"),
         "port 8780 is held by another user's program (nobody, uid " + std::to_string(::geteuid() + 1) +
             "): not shown"},
    };
    for (const auto& c : cases) {
        InstalledShell installed;
        if (c.english) {
            installed.useEnglish();
        }
        installed.fake.ports.next.assign(c.holders.begin(), c.holders.end());
        AppDelegate& shell = installed.launch({{.ready = true}});
        installed.fake.queue.advance(30);
        EXPECT_EQ(installed.fake.probe.urls.size(), 1u) << c.name;
        EXPECT_TRUE(installed.fake.ports.next.empty()) << c.name;
        EXPECT_EQ(installed.fake.desktop.webView->htmlLoads.back(), statusPageDocument(c.page)) << c.name;
        EXPECT_TRUE(installed.homeLoads().empty()) << c.name;
        EXPECT_TRUE(shell.services().empty()) << c.name;
        EXPECT_EQ(readFile(installed.log()), "[app] " + c.logLine + "\n") << c.name;
    }
}

TEST(ServerOwner, AListenerWhoseOwnerCannotBeToldBeforeTheProbeStillLetsTheBackendStartWhenNothingAnswers) {
    InstalledShell installed;
    installed.fake.ports.holder = {.kind = PortHolder::Kind::Unknown, .reason = "unreadable"};
    installed.launch({{.ready = false}});
    installed.fake.queue.advance(0.01);
    EXPECT_EQ(installed.fake.launcher.prepared.size(), 1u);
}

// Reload on a status page and Home load the home page: the port may have changed hands since the start.
TEST(ServerOwner, HomeAndReloadLoadNothingFromAPortAnotherUserHasTakenSinceTheStart) {
    struct Case {
        Command command;
        PortHolder holder;
        bool loads;
        std::string page;
    };
    const PortHolder unknown{.kind = PortHolder::Kind::Unknown, .reason = "unreadable"};
    const Case cases[] = {
        {Command::Reload, anotherUser(), false, heldRu("nobody")},
        {Command::GoHome, anotherUser(), false, heldRu("nobody")},
        {Command::GoHome, unknown, false, kUnknownRu},
        // Nothing listens: the load fails by itself and says the CRM is not responding.
        {Command::Reload, {}, true, ""},
        {Command::GoHome, me(), true, ""},
    };
    for (const auto& c : cases) {
        InstalledShell installed;
        AppDelegate& shell = installed.launch({{.ready = true}});
        installed.fake.queue.advance(1);
        ASSERT_EQ(installed.homeLoads().size(), 1u);
        installed.fake.desktop.window->listeners.page.contentProcessEnded();  // a status page shows
        const std::size_t pages = installed.pagesShown();
        installed.fake.ports.holder = c.holder;
        shell.perform(c.command);
        installed.fake.queue.drain();  // another user's name looked up
        EXPECT_EQ(installed.homeLoads().size(), c.loads ? 2u : 1u) << c.page;
        if (!c.loads) {
            EXPECT_EQ(installed.pagesShown(), pages + 1);
            EXPECT_EQ(installed.fake.desktop.webView->htmlLoads.back(), statusPageDocument(c.page));
            EXPECT_TRUE(fs::exists(installed.log()));
        }
    }
}

// On a CRM page every load from the port asks again: Reload, a link, a redirect, Back.
TEST(ServerOwner, ReloadAndLinksOnACrmPageSendNothingToAPortAnotherUserHasTakenSinceTheStart) {
    InstalledShell installed;
    AppDelegate& shell = installed.launch({{.ready = true}});
    installed.fake.queue.advance(1);
    ASSERT_EQ(installed.homeLoads().size(), 1u);
    auto& effects = installed.fake.desktop.effects;
    platform::PageEvents& page = installed.fake.desktop.window->listeners.page;

    installed.fake.ports.holder = anotherUser();
    shell.perform(Command::Reload);
    installed.fake.queue.drain();
    EXPECT_EQ(std::count(effects.begin(), effects.end(), "reload"), 0);
    EXPECT_EQ(installed.fake.desktop.webView->htmlLoads.back(), statusPageDocument(heldRu("nobody")));

    installed.fake.desktop.webView->current = "http://127.0.0.1:8780/deals";
    const std::size_t pages = installed.pagesShown();
    EXPECT_EQ(page.decideNavigation({.url = "http://127.0.0.1:8780/contacts", .userAction = 1}),
              platform::NavigationAnswer::Drop);
    // The refusal page comes once the decision has been given, not inside it.
    EXPECT_EQ(installed.pagesShown(), pages);
    installed.fake.queue.drain();
    EXPECT_EQ(installed.pagesShown(), pages + 1);
    EXPECT_EQ(installed.fake.desktop.webView->htmlLoads.back(), statusPageDocument(heldRu("nobody")));

    // The port back in this user's hands: the same link goes ahead.
    installed.fake.ports.holder = me();
    EXPECT_EQ(page.decideNavigation({.url = "http://127.0.0.1:8780/contacts", .userAction = 2}),
              platform::NavigationAnswer::Load);
    installed.fake.desktop.webView->current = "http://127.0.0.1:8780/contacts";
    shell.perform(Command::Reload);
    EXPECT_EQ(effects.back(), "reload");
}

// Another user's server may take the port while the shell's own backend starts.
TEST(ServerOwner, TheReadinessWaitChecksTheHolderBeforeLoadingHome) {
    struct Case {
        const char* name;
        std::vector<PortHolder> holders;  // before the window, the launch's before its probe, the wait's
        bool waitAnswers;                 // the wait's first probe
        std::size_t waitProbes;
    };
    const Case cases[] = {
        {"seen before the wait's first probe", {{}, {}, anotherUser()}, false, 0},
        {"seen after an answer", {{}, {}, {}, anotherUser()}, true, 1},
        {"seen after failed probes", {{}, {}, {}, {}, anotherUser()}, false, 2},
    };
    for (const auto& c : cases) {
        InstalledShell installed;
        installed.installProxy();
        installed.fake.ports.next.assign(c.holders.begin(), c.holders.end());
        installed.fake.ports.holder = anotherUser();
        installed.fake.probe.answers = {{.ready = false}, {.ready = c.waitAnswers}};
        AppDelegate& shell = installed.launch();
        installed.fake.queue.advance(60);
        EXPECT_EQ(installed.fake.probe.urls.size(), 1 + c.waitProbes) << c.name;
        ASSERT_EQ(installed.fake.launcher.prepared.size(), 1u) << c.name;  // the backend, no tunnel
        EXPECT_TRUE(installed.homeLoads().empty()) << c.name;
        EXPECT_FALSE(shell.tunnel().hasTimer()) << c.name;
        EXPECT_EQ(installed.fake.desktop.webView->htmlLoads.back(), statusPageDocument(heldRu("nobody")))
            << c.name;
        const std::string log = readFile(installed.log());
        EXPECT_NE(log.find("[app] backend started"), std::string::npos) << c.name;
        const std::string refused = "[app] port 8780 is held by another user's program (nobody, uid ";
        const auto first = log.find(refused);
        EXPECT_NE(first, std::string::npos) << c.name << log;
        EXPECT_EQ(log.find(refused, first + 1), std::string::npos) << c.name << log;
        EXPECT_EQ(log.find("backend answers"), std::string::npos) << c.name << log;
        // The shell's own backend keeps running until the quit stops it.
        EXPECT_TRUE(installed.fake.launcher.prepared[0]->isRunning()) << c.name;
    }
}

}  // namespace
}  // namespace halvik
