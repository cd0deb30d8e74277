#include "app/command_line.h"

#include <utility>

namespace halvik {

CommandLine parseCommandLine(const std::vector<std::string_view>& arguments) {
    CommandLine line;
    for (const std::string_view argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            line.action = CommandLine::Action::Help;
        } else if (argument == "--version") {
            if (line.action == CommandLine::Action::Run) {
                line.action = CommandLine::Action::Version;
            }
        } else {
            return {CommandLine::Action::Refuse, std::string(argument)};
        }
    }
    return line;
}

std::string versionText(std::string_view version) {
    return "halvik-crm (Halvik CRM) " + std::string(version) + "\n";
}

std::string helpText(std::string_view version, const HelpPaths& paths) {
    std::string text =
        "Usage: halvik-crm [--help | --version]\n"
        "\n"
        "Halvik CRM " +
        std::string(version) +
        ": the desktop window of the CRM that runs on this computer.\n"
        "It starts the CRM's backend (launcher.sh), shows its pages from 127.0.0.1 and\n"
        "stops every process it started when it quits. Starting it again while it runs\n"
        "brings its window forward.\n"
        "\n"
        "Options:\n"
        "  -h, --help     print this help and exit\n"
        "  --version      print the program's name and version and exit\n"
        "Any other argument is refused (status 2); the display comes from the environment.\n"
        "\n"
        "Environment:\n"
        "  CRM_PORT          the backend's port on 127.0.0.1 (default 8780); passed to the backend\n"
        "  CRM_DATA_DIR      the data directory (default $XDG_DATA_HOME/Halvik CRM);\n"
        "                    passed to the backend\n"
        "  XDG_DATA_HOME     the default data directory's parent, and where web data is kept\n"
        "                    (default ~/.local/share)\n"
        "  XDG_CACHE_HOME    where the web cache is kept (default ~/.cache)\n"
        "  XDG_CONFIG_HOME   where settings.ini is kept (default ~/.config)\n"
        "  XDG_STATE_HOME    where the last page is kept (default ~/.local/state)\n"
        "  HALVIK_DEVTOOLS=1 turns on the web inspector\n"
        "  WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR=0\n"
        "                    keeps WebKit's own memory monitor, which the program turns off\n"
        "  DISPLAY, WAYLAND_DISPLAY\n"
        "                    the display the window opens on\n"
        "  DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR\n"
        "                    the session bus; without one every start runs on its own\n"
        "\n"
        "Files (here):\n";
    const auto in = [](const std::filesystem::path& folder, const char* name) {
        return (folder / name).string();
    };
    const std::pair<std::string, const char*> files[] = {
        {in(paths.resourceDir, "launcher.sh"), "the backend's start script, run in the data directory"},
        {in(paths.executableDir, "tsnet-proxy"), "the tunnel proxy, started when it is there"},
        {in(paths.dataDir, "app.log"), "the program's and the backend's log (the one before: app.log.1)"},
        {in(paths.dataDir, "ui_language"), "\"en\" for English menus and pages, Russian otherwise"},
        {in(paths.dataDir, "keys.env"), "TS_AUTHKEY=… for the tunnel proxy"},
        {paths.settingsFile.string(), "the window's place, size and other view settings"},
        {paths.lastPageFile.string(), "the page shown last, opened again after an abnormal end"},
        {paths.webData.string() + "/, " + paths.webCache.string() + "/",
         "web data (logins, page storage) and the web cache; delete both to clear them"},
    };
    for (const auto& [where, what] : files) {
        text += "  " + where + "\n      " + what + "\n";
    }
    return text;
}

std::string refusalText(std::string_view argument) {
    const bool option = !argument.empty() && argument.front() == '-';
    // Control characters (a line end among them) would break the one line.
    std::string shown(argument);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return "halvik-crm: " + std::string(option ? "unknown option '" : "unexpected argument '") + shown +
           "' (halvik-crm --help lists the options)\n";
}

}  // namespace halvik
