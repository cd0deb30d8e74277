// The main menu as a model: five menus of titled items, each with its command and keys, built once at
// launch in the interface language of that moment. AppDelegate::buildMenuBar (menu.cpp) binds the
// commands to the parts, and the Edit items to the page's editing commands; the window shows the
// menus in its top strip. Keys go to the page first; a few are the shell's own (MenuEntry::reserved).
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/desktop.h"

namespace halvik {

enum class Command {
    Quit,
    GoBack,
    GoForward,
    Reload,
    GoHome,
    Minimize,
    CloseWindow,
    ShowWindow,
    ToggleFullScreen,
    Print,
    ZoomIn,
    ZoomOut,
    ActualSize,
    About,
    OpenDataFolder,
    CopyDiagnostics,
    Find,
};

// What an item does: a command of the shell, or an editing command for the page's focused content.
using MenuCommand = std::variant<Command, platform::EditCommand>;

// An entry without a command is a separator. Keys are GTK accelerators; the first is the one shown. The
// page sees every key first and keeps the ones it handles, except the keys of a reserved entry: those
// always run it (quitting, closing or showing the window and full screen stay the user's).
struct MenuEntry {
    std::string title;
    std::optional<MenuCommand> command;
    std::vector<std::string> keys;
    bool reserved = false;
};

struct MenuModel {
    std::string title;
    std::vector<MenuEntry> entries;
};

std::vector<MenuModel> mainMenu(bool english);

// The tray item's menu: Show CRM Window, then Quit, titled as in the main menu.
std::vector<MenuEntry> statusItemMenu(bool english);

}  // namespace halvik
