// The program's command line: read by the entry point before anything else (before GTK, which cannot
// start without a display), so that --version and --help work anywhere and an unknown option ends the
// program before any window or child exists. Pure functions; the texts are English, as terminal output
// of Linux programs is.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace halvik {

struct CommandLine {
    enum class Action { Run, Version, Help, Refuse };
    Action action = Action::Run;
    std::string refused;  // the first argument not understood, when Refuse
};

// `arguments` without the program's name. Every argument must be --help (or -h) or --version: anything
// else, options of GTK's (--display …) and plain words included, refuses the whole line. Otherwise
// --help wins over --version, and no argument at all runs the program.
CommandLine parseCommandLine(const std::vector<std::string_view>& arguments);

// Where the files the help names lie on this computer.
struct HelpPaths {
    std::filesystem::path dataDir;        // app.log, ui_language, keys.env
    std::filesystem::path settingsFile;   // settings.ini
    std::filesystem::path lastPageFile;   // the page shown last
    std::filesystem::path webData;        // cookies, localStorage, IndexedDB
    std::filesystem::path webCache;       // the HTTP cache
    std::filesystem::path resourceDir;    // launcher.sh
    std::filesystem::path executableDir;  // tsnet-proxy
};

// "halvik-crm (Halvik CRM) 0.1.0" and a line end.
std::string versionText(std::string_view version);

// The options, the environment variables the program reads and the files it reads, with their paths.
std::string helpText(std::string_view version, const HelpPaths& paths);

// One line for standard error naming the argument that was not understood.
std::string refusalText(std::string_view argument);

// The exit status after refusing the command line (as for a usage error).
inline constexpr int kUsageStatus = 2;

}  // namespace halvik
