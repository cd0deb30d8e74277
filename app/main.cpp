// The shell's entry point: reads the command line before anything else (so that --version and --help
// work without a display), works out the configuration once, builds the real platform and the one
// AppDelegate, and runs the application's main loop.
#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>

#include "app/app_delegate.h"
#include "app/command_line.h"
#include "common/config.h"
#include "common/installation.h"
#include "common/version.h"
#include "platform/gtk/runtime/glib_loop.h"
#include "platform/gtk/runtime/gtk_desktop.h"
#include "platform/gtk/runtime/gtk_shell_application.h"
#include "platform/gtk/runtime/password_user_names.h"
#include "platform/gtk/runtime/soup_probe.h"
#include "platform/gtk/runtime/spawned_child.h"
#include "platform/gtk/web/drawing_fallback.h"
#include "platform/gtk/web/web_context.h"
#include "platform/kernel_port_owners.h"

namespace {

halvik::HelpPaths helpPaths(const halvik::Config& config, const halvik::Installation& installation) {
    const auto web = halvik::platform::defaultWebDataFolders();
    return {.dataDir = config.dataDir,
            .settingsFile = halvik::platform::KeyFileSettings::defaultFile(),
            .lastPageFile = config.stateDir / "last-page",
            .webData = web.data,
            .webCache = web.cache,
            .resourceDir = installation.resourceDir.value_or("<program folder>/../share/halvik-crm"),
            .executableDir = installation.executableDir.value_or("<program folder>")};
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const halvik::CommandLine line = halvik::parseCommandLine(arguments);
    if (line.action == halvik::CommandLine::Action::Refuse) {
        std::fputs(halvik::refusalText(line.refused).c_str(), stderr);
        return halvik::kUsageStatus;
    }

    const halvik::Config config = halvik::configFromEnvironment();
    const halvik::Installation installation = halvik::currentInstallation();
    if (line.action != halvik::CommandLine::Action::Run) {
        const std::string text =
            line.action == halvik::CommandLine::Action::Version
                ? halvik::versionText(halvik::programVersion())
                : halvik::helpText(halvik::programVersion(), helpPaths(config, installation));
        return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
    }
    halvik::platform::quietMemoryPressureMonitor();
    halvik::platform::startDrawing();

    halvik::platform::GtkShellApplication application;
    halvik::platform::GLibClock clock;
    halvik::platform::GLibMainQueue queue;
    halvik::platform::SpawningLauncher launcher;
    halvik::platform::SoupProbe probe;
    halvik::platform::GtkDesktop desktop(application.gtkApplication(),
                                         halvik::platform::KeyFileSettings::defaultFile());
    halvik::platform::KernelPortOwners ports;
    halvik::platform::PasswordUserNames users;
    halvik::platform::Platform platform{application, clock, queue, launcher, probe, desktop, ports, users};
    // The window shows at once; the launch (the backend's start among it) waits for the page's sandbox
    // to be settled, while a SIGTERM still ends the program on the spot.
    application.launchAfter(
        [&desktop](std::function<void()> open) { desktop.whenWebContextPrepared(std::move(open)); });

    halvik::AppDelegate delegate(config, installation, platform);
    // Non-zero when the application could not run (GLib has said why on standard error).
    return application.run(delegate);
}
