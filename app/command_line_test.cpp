#include "app/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace halvik {
namespace {

using Action = CommandLine::Action;

TEST(CommandLine, ReadsOnlyItsOwnOptionsAndRefusesTheRest) {
    struct Case {
        std::vector<std::string_view> arguments;
        Action action;
        std::string refused;
    };
    const Case cases[] = {
        {{}, Action::Run, ""},
        {{"--version"}, Action::Version, ""},
        {{"--help"}, Action::Help, ""},
        {{"-h"}, Action::Help, ""},
        {{"--version", "--help"}, Action::Help, ""},
        {{"--help", "--version"}, Action::Help, ""},
        {{"--version", "--version"}, Action::Version, ""},
        {{"--verbose"}, Action::Refuse, "--verbose"},
        {{"--version", "--frob"}, Action::Refuse, "--frob"},
        {{"--help", "extra"}, Action::Refuse, "extra"},
        {{"--display=:1"}, Action::Refuse, "--display=:1"},  // GTK's own options are not taken
        {{"--display", ":1"}, Action::Refuse, "--display"},
        {{"--help=all"}, Action::Refuse, "--help=all"},
        {{"-v"}, Action::Refuse, "-v"},
        {{"--"}, Action::Refuse, "--"},
        {{"-"}, Action::Refuse, "-"},
        {{""}, Action::Refuse, ""},
        {{"--HELP"}, Action::Refuse, "--HELP"},
        {{"https://example.com"}, Action::Refuse, "https://example.com"},
    };
    for (const auto& c : cases) {
        const CommandLine line = parseCommandLine(c.arguments);
        std::string shown;
        for (auto a : c.arguments) {
            shown += "[" + std::string(a) + "]";
        }
        EXPECT_EQ(line.action, c.action) << shown;
        EXPECT_EQ(line.refused, c.refused) << shown;
    }
}

TEST(CommandLine, RefusalIsOneLineNamingTheArgument) {
    struct Case {
        std::string_view argument;
        std::string line;
    };
    const Case cases[] = {
        {"--frob", "halvik-crm: unknown option '--frob' (halvik-crm --help lists the options)\n"},
        {"extra", "halvik-crm: unexpected argument 'extra' (halvik-crm --help lists the options)\n"},
        {"--a\nb\tc", "halvik-crm: unknown option '--a?b?c' (halvik-crm --help lists the options)\n"},
        {"--имя", "halvik-crm: unknown option '--имя' (halvik-crm --help lists the options)\n"},
    };
    for (const auto& c : cases) {
        const std::string text = refusalText(c.argument);
        EXPECT_EQ(text, c.line);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    }
}

TEST(CommandLine, HelpNamesTheFilesWhereTheyLieHere) {
    const HelpPaths paths{.dataDir = "/home/u/.local/share/Halvik CRM",
                          .settingsFile = "/home/u/.config/halvik-crm/settings.ini",
                          .lastPageFile = "/home/u/.local/state/halvik-crm/last-page",
                          .webData = "/home/u/.local/share/halvik-crm",
                          .webCache = "/home/u/.cache/halvik-crm",
                          .resourceDir = "/usr/share/halvik-crm",
                          .executableDir = "/usr/bin"};
    const std::string text = helpText("1.2.3", paths);
    for (const char* expected :
         {"Halvik CRM 1.2.3", "--help", "--version", "/usr/share/halvik-crm/launcher.sh",
          "/usr/bin/tsnet-proxy", "/home/u/.local/share/Halvik CRM/app.log",
          "/home/u/.local/share/Halvik CRM/ui_language", "/home/u/.local/share/Halvik CRM/keys.env",
          "/home/u/.config/halvik-crm/settings.ini", "/home/u/.local/share/halvik-crm/",
          "/home/u/.cache/halvik-crm/", "/home/u/.local/state/halvik-crm/last-page"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
    EXPECT_EQ(versionText("1.2.3"), "halvik-crm (Halvik CRM) 1.2.3\n");
}

}  // namespace
}  // namespace halvik
