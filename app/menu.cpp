#include "app/menu.h"

#include <functional>
#include <variant>

#include "app/app_delegate.h"
#include "common/version.h"
#include "platform/glib_ptr.h"
#include "ui/status_texts.h"

namespace halvik {
namespace {

MenuEntry separator() {
    return {};
}

}  // namespace

std::vector<MenuModel> mainMenu(bool english) {
    const auto L = [english](const char* ru, const char* en) { return std::string(english ? en : ru); };
    using enum Command;
    using enum platform::EditCommand;
    constexpr bool kReserved = true;
    return {
        {"Halvik CRM",
         {
             // The desktop has no hiding of a whole program: minimising is the nearest.
             {L("Скрыть Halvik CRM", "Hide Halvik CRM"), Minimize, {"<Control>h"}},
             separator(),
             {L("Напечатать…", "Print…"), Print, {"<Control>p"}},
             separator(),
             {L("Закрыть Halvik CRM", "Quit Halvik CRM"), Quit, {"<Control>q"}, kReserved},
         }},
        {L("Правка", "Edit"),
         {
             {L("Отменить", "Undo"), Undo, {"<Control>z"}},
             {L("Повторить", "Redo"), Redo, {"<Control><Shift>z"}},
             separator(),
             {L("Вырезать", "Cut"), Cut, {"<Control>x"}},
             {L("Скопировать", "Copy"), Copy, {"<Control>c"}},
             {L("Вставить", "Paste"), Paste, {"<Control>v"}},
             {L("Выбрать все", "Select All"), SelectAll, {"<Control>a"}},
             separator(),
             {L("Найти…", "Find…"), Find, {"<Control>f"}},
         }},
        // Alt+Left/Right and F5 are the usual second keys on Linux. Ctrl+0, a browser's actual size, shows
        // the window here: Ctrl+Alt+0 is on the same key (Ctrl+Shift+0 would not do: Shift changes what
        // the key types, ")" or "=" by the layout), and Ctrl with the keypad's 0 is a browser's own.
        {L("Вид", "View"),
         {
             {L("Назад", "Back"), GoBack, {"<Control>bracketleft", "<Alt>Left"}},
             {L("Вперёд", "Forward"), GoForward, {"<Control>bracketright", "<Alt>Right"}},
             {L("Обновить", "Reload"), Reload, {"<Control>r", "F5"}},
             {L("На главную", "Home"), GoHome, {"<Control><Shift>h"}},
             separator(),
             {L("Увеличить", "Zoom In"), ZoomIn, {"<Control>equal", "<Control>plus", "<Control>KP_Add"}},
             {L("Уменьшить", "Zoom Out"), ZoomOut, {"<Control>minus", "<Control>KP_Subtract"}},
             {L("Фактический размер", "Actual Size"), ActualSize, {"<Control><Alt>0", "<Control>KP_0"}},
         }},
        {L("Окно", "Window"),
         {
             {L("Свернуть", "Minimize"), Minimize, {"<Control>m"}},
             {L("Закрыть окно", "Close Window"), CloseWindow, {"<Control>w"}, kReserved},
             {L("Показать окно CRM", "Show CRM Window"), ShowWindow, {"<Control>0"}, kReserved},
             {L("Во весь экран", "Enter Full Screen"), ToggleFullScreen, {"F11"}, kReserved},
         }},
        // Where app.log is, what this program is and how it runs, for anyone asked to send the log.
        {L("Справка", "Help"),
         {
             {L("О программе Halvik CRM", "About Halvik CRM"), About, {}},
             {L("Открыть папку данных", "Open Data Folder"), OpenDataFolder, {}},
             {L("Скопировать диагностику", "Copy Diagnostics"), CopyDiagnostics, {}},
         }},
    };
}

std::vector<MenuEntry> statusItemMenu(bool english) {
    const auto L = [english](const char* ru, const char* en) { return std::string(english ? en : ru); };
    return {
        {L("Показать окно CRM", "Show CRM Window"), Command::ShowWindow, {}},
        {L("Закрыть Halvik CRM", "Quit Halvik CRM"), Command::Quit, {}},
    };
}

std::vector<platform::MenuItem> AppDelegate::buildStatusItemMenu() {
    std::vector<platform::MenuItem> items;
    for (const MenuEntry& entry : statusItemMenu(english())) {
        items.push_back(
            {entry.title, {}, [this, command = std::get<Command>(*entry.command)] { perform(command); }});
    }
    return items;
}

std::vector<platform::Menu> AppDelegate::buildMenuBar() {
    // An editing command goes straight to the page; the shell's own commands run through perform().
    const auto bind = [this](const MenuCommand& command) -> std::function<void()> {
        if (const auto* edit = std::get_if<platform::EditCommand>(&command)) {
            return [this, edit = *edit] { page_.edit(edit); };
        }
        return [this, command = std::get<Command>(command)] { perform(command); };
    };
    std::vector<platform::Menu> menus;
    for (const MenuModel& model : mainMenu(english())) {
        platform::Menu menu{model.title, {}};
        for (const MenuEntry& entry : model.entries) {
            platform::MenuItem item{entry.title, entry.keys, {}, entry.reserved};
            if (entry.command) {
                item.activate = bind(*entry.command);
            }
            menu.items.push_back(std::move(item));
        }
        menus.push_back(std::move(menu));
    }
    return menus;
}

void AppDelegate::openDataFolder() {
    std::error_code unknownWorkingFolder;
    const std::filesystem::path folder = std::filesystem::absolute(config_.dataDir, unknownWorkingFolder);
    const platform::GCharPtr uri(g_filename_to_uri(plainPath(folder).c_str(), nullptr, nullptr));
    if (unknownWorkingFolder || uri == nullptr) {
        log_.note("the data folder could not be named for the desktop: " + plainPath(config_.dataDir));
        return;
    }
    const std::string shown = plainPath(folder);
    platform_.desktop.openExternally(uri.get(), [this, shown](const std::string& reason) {
        log_.note("the desktop could not open " + shown + ": " + reason);
        window_.showNotice(handOutFailedNotice(shown, english()));
    });
}

void AppDelegate::perform(Command command) {
    switch (command) {
        case Command::Minimize:
            window_.minimize();
            break;
        case Command::Quit:
            applicationQuitRequested();
            break;
        case Command::GoBack:
            page_.goBack();
            break;
        case Command::GoForward:
            page_.goForward();
            break;
        case Command::Reload:
            // An ended backend the shell started comes back first, and shows the home page itself.
            if (!backend_.startsForReload()) {
                page_.reload();
            }
            break;
        case Command::GoHome:
            if (!backend_.startsForReload()) {
                page_.loadHome();
            }
            break;
        case Command::CloseWindow:
            // A pop-up window with the focus closes; the main window only hides: the backend and the
            // tunnel go on.
            if (!page_.closeFocusedPopup()) {
                window_.hide();
                windowClosed();
            }
            break;
        case Command::ShowWindow:
            window_.show();
            break;
        case Command::ToggleFullScreen:
            window_.toggleFullScreen();
            break;
        case Command::Print:
            page_.print();
            break;
        case Command::ZoomIn:
            page_.zoom(ZoomStep::In);
            break;
        case Command::ZoomOut:
            page_.zoom(ZoomStep::Out);
            break;
        case Command::ActualSize:
            page_.zoom(ZoomStep::ActualSize);
            break;
        case Command::About:
            window_.showAbout(aboutProgram(programVersion(), config_.dataDir, english()));
            break;
        case Command::OpenDataFolder:
            openDataFolder();
            break;
        case Command::CopyDiagnostics:
            copyDiagnostics();
            break;
        case Command::Find:
            page_.find();
            break;
    }
}

}  // namespace halvik
