// The shell's entry point: works out the configuration once, builds the real platform and the one
// AppDelegate, and runs the application's main loop. Command-line arguments are not read.
#include "app/app_delegate.h"
#include "app/config.h"
#include "app/installation.h"
#include "platform/gtk/glib_loop.h"
#include "platform/gtk/gtk_desktop.h"
#include "platform/gtk/gtk_shell_application.h"
#include "platform/gtk/soup_probe.h"
#include "platform/gtk/spawned_child.h"
#include "platform/gtk/web_context.h"
#include "platform/proc_net_port_owners.h"

int main() {
    halvik::platform::quietMemoryPressureMonitor();
    const halvik::Config config = halvik::configFromEnvironment();
    const halvik::Installation installation = halvik::currentInstallation();

    halvik::platform::GtkShellApplication application;
    halvik::platform::GLibClock clock;
    halvik::platform::GLibMainQueue queue;
    halvik::platform::SpawningLauncher launcher;
    halvik::platform::SoupProbe probe;
    halvik::platform::GtkDesktop desktop(application.gtkApplication(),
                                         halvik::platform::KeyFileSettings::defaultFile());
    halvik::platform::ProcNetPortOwners ports;
    halvik::platform::Platform platform{application, clock, queue, launcher, probe, desktop, ports};

    halvik::AppDelegate delegate(config, installation, platform);
    application.run(delegate);
    return 0;
}
