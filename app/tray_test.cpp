// The tray item and the notification after a close, on the fake platform: the item from the launch with
// Show CRM Window and Quit in the interface language, its Quit asking as Ctrl+Q does, and one notice per run
// that the CRM keeps running, only while the backend the shell started runs.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "tests/installed_shell.h"
#include "ui/status_texts.h"

namespace halvik {
namespace {

using testing::InstalledShell;
using Strings = std::vector<std::string>;

class Tray : public ::testing::Test {
  protected:
    // The shell's own backend has answered and runs.
    void launchWithBackend() {
        installed_.fake.application.run(installed_.launch({{.ready = false}, {.ready = true}}));
        queue().advance(1);
        ASSERT_TRUE(installed_.fake.launcher.prepared.at(0)->isRunning());
    }
    testing::FakeQueue& queue() { return installed_.fake.queue; }
    testing::FakeDesktop& desktop() { return installed_.fake.desktop; }
    testing::FakeWindow& window() { return *desktop().window; }
    testing::FakeStatusItem& item() { return *desktop().statusItem; }
    // The user closes the window with its close button: hidden first, then told.
    void closeWindow() {
        window().hide();
        window().listeners.window.windowClosed();
    }
    Strings itemTitles() {
        Strings titles;
        for (const auto& entry : item().settings.menu) {
            titles.push_back(entry.title);
        }
        return titles;
    }

    InstalledShell installed_;
};

TEST_F(Tray, TheItemComesWithTheLaunchWithTheIconAndShowAndQuitInTheInterfaceLanguage) {
    installed_.launch();
    ASSERT_NE(desktop().statusItem, nullptr);
    EXPECT_EQ(item().settings.title, "Halvik CRM");
    EXPECT_EQ(item().settings.iconName, "com.halvik.CRM");
    EXPECT_EQ(item().settings.iconThemePath, (installed_.temp / "share" / "icons").string());
    EXPECT_EQ(itemTitles(), (Strings{"Показать окно CRM", "Закрыть Halvik CRM"}));

    InstalledShell english;
    english.useEnglish();
    english.launch();
    Strings titles;
    for (const auto& entry : english.fake.desktop.statusItem->settings.menu) {
        titles.push_back(entry.title);
    }
    EXPECT_EQ(titles, (Strings{"Show CRM Window", "Quit Halvik CRM"}));
}

TEST_F(Tray, ShowBringsTheHiddenWindowBack) {
    installed_.launch();
    closeWindow();
    ASSERT_FALSE(window().shown);
    ASSERT_TRUE(item().choose("Показать окно CRM"));
    EXPECT_TRUE(window().shown);
}

TEST_F(Tray, QuitAsksThePageThenAboutTheRunningBackendAndStopsOnlyWhenBothAgree) {
    launchWithBackend();
    window().webView().unsavedEdits = true;
    const Strings questions = {leaveQuestion(false).message, quitQuestion(false).message};
    struct Case {
        std::deque<int> answers;
        std::size_t asked;
        bool exits;
    };
    const Case cases[] = {
        {{1}, 1, false},     // stays on the page: no second question
        {{0, 1}, 2, false},  // leaves the page, cancels the quit
        {{0, 0}, 2, true},   // both agree
    };
    for (const Case& c : cases) {
        window().alerts.clear();
        window().alertAnswers = c.answers;
        installed_.fake.application.calls.clear();
        ASSERT_TRUE(item().choose("Закрыть Halvik CRM"));
        queue().drain();
        Strings asked;
        for (const auto& alert : window().alerts) {
            asked.push_back(alert.message);
        }
        EXPECT_EQ(asked, Strings(questions.begin(), questions.begin() + static_cast<long>(c.asked)));
        EXPECT_EQ(installed_.fake.application.calls == (Strings{"quit asked", "exit 0"}), c.exits)
            << ::testing::PrintToString(installed_.fake.application.calls);
    }
}

TEST_F(Tray, TheFirstCloseWhileTheBackendRunsSaysOnceThatTheCRMKeepsRunningAndHowToBringItBack) {
    struct Case {
        bool tray;
        bool english;
        const char* title;
        const char* bodyPart;
    };
    const Case cases[] = {
        {true, false, "Halvik CRM продолжает работать", "«Показать окно CRM»"},
        {false, false, "Halvik CRM продолжает работать", "запустите Halvik CRM ещё раз"},
        {true, true, "Halvik CRM keeps running", "choose Show CRM Window"},
        {false, true, "Halvik CRM keeps running", "start Halvik CRM again"},
    };
    for (const Case& c : cases) {
        InstalledShell shell;
        if (c.english) {
            shell.useEnglish();
        }
        shell.fake.desktop.trayPresent = c.tray;
        shell.launch({{.ready = false}, {.ready = true}});
        shell.fake.queue.advance(1);
        testing::FakeWindow& window = *shell.fake.desktop.window;
        window.hide();
        window.listeners.window.windowClosed();
        ASSERT_EQ(shell.fake.desktop.notifications.size(), 1u);
        EXPECT_EQ(shell.fake.desktop.notifications[0].title, c.title);
        EXPECT_NE(shell.fake.desktop.notifications[0].body.find(c.bodyPart), std::string::npos)
            << shell.fake.desktop.notifications[0].body;

        // Shown again and closed with Ctrl+W this time: nothing more.
        shell.shell().perform(Command::ShowWindow);
        shell.shell().perform(Command::CloseWindow);
        EXPECT_FALSE(window.shown);
        EXPECT_EQ(shell.fake.desktop.notifications.size(), 1u);
    }
}

TEST_F(Tray, NoNotificationWhenTheBackendHasEndedOrNeverStarted) {
    installed_.launch({{.ready = true}});  // a server started by hand answers: the shell starts none
    queue().advance(1);
    ASSERT_TRUE(installed_.fake.launcher.prepared.empty());
    closeWindow();
    EXPECT_TRUE(desktop().notifications.empty());

    InstalledShell ended;
    ended.launch({{.ready = false}, {.ready = true}});
    ended.fake.queue.advance(1);
    ended.fake.launcher.prepared.at(0)->end({.bySignal = false, .code = 1});
    ended.fake.queue.advance(1);
    ended.shell().perform(Command::CloseWindow);
    EXPECT_TRUE(ended.fake.desktop.notifications.empty());
}

}  // namespace
}  // namespace halvik
