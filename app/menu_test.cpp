// The main menu: its model in both languages, and each item reaching its command.
#include "app/menu.h"

#include <gtest/gtest.h>

#include "app/app_delegate.h"
#include "common/version.h"
#include "platform/glib_ptr.h"
#include "tests/installed_shell.h"

namespace halvik {
namespace {

using testing::InstalledShell;

// "title|keys" per entry, "!" after the keys of a reserved one, "-" for a separator.
std::vector<std::vector<std::string>> flatten(const std::vector<MenuModel>& menus) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& menu : menus) {
        std::vector<std::string> row{menu.title};
        for (const auto& entry : menu.entries) {
            if (!entry.command) {
                row.push_back("-");
                continue;
            }
            std::string text = entry.title + "|";
            for (const auto& key : entry.keys) {
                text += key + " ";
            }
            row.push_back(text + (entry.reserved ? "!" : ""));
        }
        rows.push_back(row);
    }
    return rows;
}

// The page may keep every key but quitting, closing or showing the window and full screen.
TEST(MainMenu, FiveMenusInEitherLanguageWithTheirKeys) {
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(flatten(mainMenu(false)),
              (Rows{
                  {"Halvik CRM", "Скрыть Halvik CRM|<Control>h ", "-", "Напечатать…|<Control>p ", "-",
                   "Закрыть Halvik CRM|<Control>q !"},
                  {"Правка", "Отменить|<Control>z ", "Повторить|<Control><Shift>z ", "-",
                   "Вырезать|<Control>x ", "Скопировать|<Control>c ", "Вставить|<Control>v ",
                   "Выбрать все|<Control>a ", "-", "Найти…|<Control>f "},
                  {"Вид", "Назад|<Control>bracketleft <Alt>Left ", "Вперёд|<Control>bracketright <Alt>Right ",
                   "Обновить|<Control>r F5 ", "На главную|<Control><Shift>h ", "-",
                   "Увеличить|<Control>equal <Control>plus <Control>KP_Add ",
                   "Уменьшить|<Control>minus <Control>KP_Subtract ",
                   "Фактический размер|<Control><Alt>0 <Control>KP_0 "},
                  {"Окно", "Свернуть|<Control>m ", "Закрыть окно|<Control>w !",
                   "Показать окно CRM|<Control>0 !", "Во весь экран|F11 !"},
                  {"Справка", "О программе Halvik CRM|", "Открыть папку данных|", "Скопировать диагностику|"},
              }));
    EXPECT_EQ(
        flatten(mainMenu(true)),
        (Rows{
            {"Halvik CRM", "Hide Halvik CRM|<Control>h ", "-", "Print…|<Control>p ", "-",
             "Quit Halvik CRM|<Control>q !"},
            {"Edit", "Undo|<Control>z ", "Redo|<Control><Shift>z ", "-", "Cut|<Control>x ",
             "Copy|<Control>c ", "Paste|<Control>v ", "Select All|<Control>a ", "-", "Find…|<Control>f "},
            {"View", "Back|<Control>bracketleft <Alt>Left ", "Forward|<Control>bracketright <Alt>Right ",
             "Reload|<Control>r F5 ", "Home|<Control><Shift>h ", "-",
             "Zoom In|<Control>equal <Control>plus <Control>KP_Add ",
             "Zoom Out|<Control>minus <Control>KP_Subtract ", "Actual Size|<Control><Alt>0 <Control>KP_0 "},
            {"Window", "Minimize|<Control>m ", "Close Window|<Control>w !", "Show CRM Window|<Control>0 !",
             "Enter Full Screen|F11 !"},
            {"Help", "About Halvik CRM|", "Open Data Folder|", "Copy Diagnostics|"},
        }));
}

TEST(MainMenu, NoKeyIsTakenTwice) {
    std::vector<std::string> keys;
    for (const auto& menu : mainMenu(false)) {
        for (const auto& entry : menu.entries) {
            keys.insert(keys.end(), entry.keys.begin(), entry.keys.end());
        }
    }
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

class MenuCommands : public ::testing::Test {
  protected:
    MenuCommands() {
        installed_.installProxy();
        installed_.launch({{.ready = false}, {.ready = true}});
        installed_.fake.queue.advance(1);
    }
    testing::FakeWindow& window() { return *installed_.fake.desktop.window; }
    // Chooses the item titled `title` in the menu bar the window was given.
    void choose(const std::string& title) {
        for (const auto& menu : window().menuBar) {
            for (const auto& item : menu.items) {
                if (item.title == title) {
                    item.activate();
                    installed_.fake.queue.drain();  // the page's answer comes on the loop
                    return;
                }
            }
        }
        FAIL() << "no item " << title;
    }

    InstalledShell installed_;
};

TEST_F(MenuCommands, TheWindowGetsTheMenusAndEachItemReachesItsCommand) {
    ASSERT_EQ(window().menuBar.size(), 5u);
    using platform::EditCommand;
    const std::pair<const char*, EditCommand> edits[] = {
        {"Отменить", EditCommand::Undo},  {"Повторить", EditCommand::Redo},
        {"Вырезать", EditCommand::Cut},   {"Скопировать", EditCommand::Copy},
        {"Вставить", EditCommand::Paste}, {"Выбрать все", EditCommand::SelectAll},
    };
    for (const auto& [title, command] : edits) {
        choose(title);
        EXPECT_EQ(installed_.fake.desktop.effects.back(), "edit") << title;
        ASSERT_FALSE(installed_.fake.desktop.window->webView().edits.empty());
        EXPECT_EQ(installed_.fake.desktop.window->webView().edits.back(), command) << title;
    }
    EXPECT_EQ(installed_.fake.desktop.window->webView().edits.size(), std::size(edits));

    struct Case {
        const char* title;
        const char* effect;
    };
    const Case cases[] = {
        {"Скрыть Halvik CRM", "minimize"},
        {"Назад", "goBack"},
        {"Вперёд", "goForward"},
        {"Обновить", "reload"},
        {"Напечатать…", "print"},
        {"Увеличить", "zoom 1.1"},
        {"Фактический размер", "zoom 1"},
        {"Уменьшить", "zoom 0.9"},
        {"На главную", "loadUri http://127.0.0.1:8780/"},
        {"Свернуть", "minimize"},
        {"Закрыть окно", "hide"},
        {"Показать окно CRM", "show"},
        {"Во весь экран", "toggleFullScreen"},
    };
    for (const auto& c : cases) {
        const std::size_t before = installed_.fake.desktop.effects.size();
        choose(c.title);
        // The first close also tells the desktop that the CRM keeps running: the command's own effect comes
        // first.
        ASSERT_GT(installed_.fake.desktop.effects.size(), before) << c.title;
        EXPECT_EQ(installed_.fake.desktop.effects.at(before), c.effect) << c.title;
    }
    // The window gets the model's reserved items as they are.
    std::vector<std::string> reserved;
    for (const auto& menu : window().menuBar) {
        for (const auto& item : menu.items) {
            if (item.reserved) {
                reserved.push_back(item.title);
            }
        }
    }
    EXPECT_EQ(reserved, (std::vector<std::string>{"Закрыть Halvik CRM", "Закрыть окно", "Показать окно CRM",
                                                  "Во весь экран"}));
    // Closing hid the window only: everything runs on.
    EXPECT_FALSE(installed_.shell().services().empty());
    EXPECT_TRUE(installed_.fake.application.calls.empty() ||
                installed_.fake.application.calls.back() != "exit 0");
}

// About names the real folders (for anyone asked to send the log), in the language of the moment; Open
// Data Folder hands the folder to the desktop, and says so in the window when the desktop cannot.
TEST_F(MenuCommands, HelpShowsWhereTheDataAndLogAreAndOpensTheFolder) {
    const std::string folder = plainPath(installed_.shell().config().dataDir);
    ASSERT_TRUE(folder.starts_with("/")) << folder;
    choose("О программе Halvik CRM");
    ASSERT_EQ(window().abouts.size(), 1u);
    EXPECT_EQ(window().abouts[0].title, "О программе Halvik CRM");
    EXPECT_EQ(window().abouts[0].version, "Версия " + std::string(programVersion()));
    EXPECT_EQ(window().abouts[0].details, "Папка данных: " + folder + "\nЖурнал: " + folder + "/app.log");
    installed_.useEnglish();
    choose("О программе Halvik CRM");
    EXPECT_EQ(window().abouts[1].version, "Version " + std::string(programVersion()));
    EXPECT_EQ(window().abouts[1].details, "Data folder: " + folder + "\nLog file: " + folder + "/app.log");

    choose("Открыть папку данных");
    auto& desktop = installed_.fake.desktop;
    ASSERT_EQ(desktop.openedExternally.size(), 1u);
    platform::GCharPtr expected(g_filename_to_uri(folder.c_str(), nullptr, nullptr));
    EXPECT_EQ(desktop.openedExternally[0], expected.get());
    EXPECT_TRUE(window().notices.empty());
    desktop.openFailure = "no file manager";
    choose("Открыть папку данных");
    ASSERT_EQ(window().notices.size(), 1u);
    EXPECT_EQ(window().notices[0], "No program on this computer opens " + folder);
}

TEST_F(MenuCommands, QuitWhileTheBackendRunsAsksAndOnlyTheFirstButtonQuits) {
    installed_.fake.application.run(installed_.shell());
    for (const int answer : {1, -1}) {  // Cancel, then Escape or the dialog closed
        window().alertAnswers = {answer};
        choose("Закрыть Halvik CRM");
        EXPECT_EQ(installed_.fake.application.calls.back(), "quit asked") << answer;
        EXPECT_EQ(installed_.fake.launcher.prepared[0]->signals.size(), 0u) << answer;
    }
    ASSERT_EQ(window().alerts.size(), 2u);
    const platform::Alert& alert = window().alerts[0];
    EXPECT_EQ(alert.message, "Закрыть Halvik CRM?");
    EXPECT_EQ(alert.details,
              "Если сейчас создаются профили в браузере, создание прервётся. Уже открытые профили продолжат "
              "работать: им нужен только сам браузер.");
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Закрыть CRM", "Отмена"}));

    // The language of this moment, not the menu's.
    installed_.useEnglish();
    window().alertAnswers = {0};
    choose("Закрыть Halvik CRM");
    EXPECT_EQ(window().alerts.back().message, "Quit Halvik CRM?");
    EXPECT_EQ(window().alerts.back().buttons, (std::vector<std::string>{"Quit CRM", "Cancel"}));
    EXPECT_EQ(installed_.fake.launcher.prepared[0]->signals, std::vector<int>{SIGTERM});
    EXPECT_TRUE(installed_.shell().services().empty());
    EXPECT_EQ(installed_.fake.application.calls.back(), "exit 0");
    EXPECT_EQ(installed_.fake.desktop.settingsStore.flushes, 1);
}

// A page with unsaved edits has its say before the shell's own question: staying keeps everything, and
// a second Quit while its question is open asks nothing more.
TEST_F(MenuCommands, QuitAsksAPageWithUnsavedEditsFirstAndStayingKeepsEverything) {
    installed_.fake.application.run(installed_.shell());
    window().webView().unsavedEdits = true;
    for (const int answer : {1, -1}) {  // Stay, then Escape or the dialog closed
        window().alertAnswers = {answer};
        int nested = 0;
        window().whileAlertIsOpen = [&] {
            if (nested++ == 0) {
                choose("Закрыть Halvik CRM");
            }
        };
        choose("Закрыть Halvik CRM");
        ASSERT_EQ(window().alerts.size(), 1u) << answer;
        EXPECT_EQ(window().alerts[0].message, "Покинуть страницу?");
        EXPECT_EQ(window().alerts[0].buttons, (std::vector<std::string>{"Покинуть", "Остаться"}));
        EXPECT_TRUE(installed_.fake.application.calls.empty() ||
                    installed_.fake.application.calls.back() == "run")
            << answer;
        EXPECT_EQ(installed_.fake.launcher.prepared[0]->signals.size(), 0u) << answer;
        window().alerts.clear();
    }
    window().whileAlertIsOpen = nullptr;

    // Leaving goes on to the question about the children, in the language of this moment.
    installed_.useEnglish();
    window().alertAnswers = {0, 0};
    choose("Закрыть Halvik CRM");
    ASSERT_EQ(window().alerts.size(), 2u);
    EXPECT_EQ(window().alerts[0].message, "Leave this page?");
    EXPECT_EQ(window().alerts[0].buttons, (std::vector<std::string>{"Leave", "Stay"}));
    EXPECT_EQ(window().alerts[1].message, "Quit Halvik CRM?");
    EXPECT_EQ(installed_.fake.launcher.prepared[0]->signals, std::vector<int>{SIGTERM});
    EXPECT_EQ(installed_.fake.application.calls.back(), "exit 0");
}

TEST_F(MenuCommands, QuitWithNothingRunningAsksNothing) {
    installed_.fake.application.run(installed_.shell());
    for (const auto& child : installed_.fake.launcher.prepared) {
        child->end({});  // the backend and the proxy have ended by themselves
    }
    choose("Закрыть Halvik CRM");
    EXPECT_TRUE(window().alerts.empty());
    EXPECT_EQ(installed_.fake.application.calls.back(), "exit 0");
}

TEST_F(MenuCommands, ABackendThatEndedDoesNotCountButALiveTunnelDoes) {
    installed_.fake.application.run(installed_.shell());
    installed_.fake.launcher.prepared[0]->kill();  // the backend crashed; the proxy runs on
    window().alertAnswers = {1};
    choose("Закрыть Halvik CRM");
    EXPECT_EQ(window().alerts.size(), 1u);

    installed_.fake.launcher.prepared[1]->kill();
    choose("Закрыть Halvik CRM");
    EXPECT_EQ(window().alerts.size(), 1u);
    EXPECT_EQ(installed_.fake.application.calls.back(), "exit 0");
}

TEST_F(MenuCommands, SigtermWhileTheQuestionIsOpenStopsEverythingAndExits) {
    installed_.fake.application.run(installed_.shell());
    window().whileAlertIsOpen = [&] {
        installed_.fake.queue.sendSigterm();
        installed_.fake.queue.drain();  // the dialog's own loop runs the handler
    };
    choose("Закрыть Halvik CRM");
    const auto& calls = installed_.fake.application.calls;
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "exit 0"), 1);
    EXPECT_EQ(installed_.fake.launcher.prepared[0]->signals, std::vector<int>{SIGTERM});
}

}  // namespace
}  // namespace halvik
