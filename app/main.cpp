// The shell's entry point: works out the configuration once, builds the real platform and the one
// AppDelegate, and runs GTK's main loop. Command-line arguments are not read.
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>

#include "app/app_delegate.h"
#include "app/config.h"
#include "app/installation.h"
#include "platform/gtk/glib_loop.h"
#include "platform/glib_ptr.h"
#include "platform/gtk/gtk_desktop.h"
#include "platform/gtk/soup_probe.h"
#include "platform/gtk/spawned_child.h"

namespace {

// GApplication uniqueness needs a session bus. Without one, do not let GLib autolaunch a bus daemon that
// outlives the shell: run as a plain, non-unique application.
bool sessionBusAvailable() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') {
        return true;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    return runtime != nullptr && *runtime != '\0' &&
           std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", error);
}

struct Run {
    halvik::AppDelegate& delegate;
    bool launched = false;
};

void onActivate(GApplication* application, gpointer data) {
    auto* run = static_cast<Run*>(data);
    if (!run->launched) {
        run->launched = true;
        // Closing the window only hides it; the shell runs until it is told to quit.
        g_application_hold(application);
        run->delegate.applicationDidFinishLaunching();
    } else {
        run->delegate.applicationShouldHandleReopen();
    }
}

}  // namespace

int main() {
    const halvik::Config config = halvik::configFromEnvironment();
    const halvik::Installation installation = halvik::currentInstallation();

    const GApplicationFlags flags =
        sessionBusAvailable() ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE;
    halvik::platform::GObjectPtr<GtkApplication> application(gtk_application_new("com.halvik.CRM", flags));

    halvik::platform::GLibClock clock;
    halvik::platform::GLibMainQueue queue;
    halvik::platform::SpawningLauncher launcher;
    halvik::platform::SoupProbe probe;
    halvik::platform::GtkDesktop desktop(application.get(), halvik::platform::KeyFileSettings::defaultFile());
    halvik::platform::Platform platform{clock, queue, launcher, probe, desktop};

    halvik::AppDelegate delegate(config, installation, platform);
    Run run{delegate};
    g_signal_connect(application.get(), "activate", G_CALLBACK(onActivate), &run);
    g_application_run(G_APPLICATION(application.get()), 0, nullptr);
    return 0;
}
