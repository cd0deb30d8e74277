// The main menu as a model: four menus of titled items, each with its command and keys, built once at
// launch in the interface language of that moment. AppDelegate::buildMenuBar (menu.cpp) binds the
// commands to its own methods; the window shows the menus in its top strip.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace halvik {

enum class Command {
    Hide,  // minimises the window: the desktop has no hiding of a whole program
    Quit,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
    GoBack,
    GoForward,
    Reload,
    GoHome,
    Minimize,
    CloseWindow,
    ShowWindow,
    ToggleFullScreen,
};

// An entry without a command is a separator. Keys are GTK accelerators; the first is the one shown.
struct MenuEntry {
    std::string title;
    std::optional<Command> command;
    std::vector<std::string> keys;
};

struct MenuModel {
    std::string title;
    std::vector<MenuEntry> entries;
};

std::vector<MenuModel> mainMenu(bool english);

}  // namespace halvik
