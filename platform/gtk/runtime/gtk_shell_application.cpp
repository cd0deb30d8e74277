#include "platform/gtk/runtime/gtk_shell_application.h"

#include <glib-unix.h>
#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/gtk/runtime/display_loss.h"
#include "platform/gtk/runtime/gtk_desktop.h"

namespace halvik::platform {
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

// SIGTERM held back in the calling thread (and the threads it starts meanwhile), or let through again.
void holdSigterm(bool hold) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

bool sigtermPending() {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGTERM) == 1;
}

}  // namespace

GtkShellApplication::GtkShellApplication()
    : application_(gtk_application_new(
          "com.halvik.CRM", sessionBusAvailable() ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE)) {
    connections_.emplace_back(application_.get(), "startup", G_CALLBACK(&GtkShellApplication::started), this);
    connections_.emplace_back(application_.get(), "activate", G_CALLBACK(&GtkShellApplication::activated),
                              this);
    GObjectPtr<GSimpleAction> quit(g_simple_action_new("quit", nullptr));
    connections_.emplace_back(quit.get(), "activate", G_CALLBACK(&GtkShellApplication::quitActivated), this);
    g_action_map_add_action(G_ACTION_MAP(application_.get()), G_ACTION(quit.get()));
    // Until the first activation SIGTERM waits, held back: one that came by then ends the program before
    // anything is built (activated()). Later ones reach this watch, just below the controller's own: once
    // that exists it takes the signal first, and this one only gets a SIGTERM that came before it.
    holdSigterm(true);
    sigterm_.reset(g_unix_signal_add_full(G_PRIORITY_HIGH + 1, SIGTERM, &GtkShellApplication::sigtermCaught,
                                          this, nullptr));
}

GtkShellApplication::~GtkShellApplication() {
    connections_.clear();
}

int GtkShellApplication::run(ApplicationEvents& events) {
    events_ = &events;
    // Command-line arguments are not read.
    const int status = g_application_run(G_APPLICATION(application_.get()), 0, nullptr);
    events_ = nullptr;
    return status;
}

void GtkShellApplication::terminate() {
    if (events_ != nullptr) {
        routeQuitRequest(*events_);
    }
}

void GtkShellApplication::exit(int status) {
    std::exit(status);
}

void GtkShellApplication::started(GApplication*, gpointer self) {
    auto* shell = static_cast<GtkShellApplication*>(self);
    runGuarded("application start-up", [shell] {
        preferLightTheme();
        // The display is open by now.
        watchDisplayLoss([shell] {
            if (shell->events_ != nullptr) {
                shell->events_->applicationDisplayLost();
            }
        });
    });
}

void GtkShellApplication::activated(GApplication* application, gpointer self) {
    auto* shell = static_cast<GtkShellApplication*>(self);
    if (shell->events_ == nullptr) {
        return;
    }
    runGuarded("application activation", [&] {
        if (sigtermPending()) {
            shell->routeSigterm(shell->events_);
            return;
        }
        holdSigterm(false);
        if (shell->routeActivation(*shell->events_)) {
            // Closing the window only hides it; the shell runs until it is told to quit.
            g_application_hold(application);
        }
    });
}

gboolean GtkShellApplication::sigtermCaught(gpointer self) {
    auto* shell = static_cast<GtkShellApplication*>(self);
    runGuarded("SIGTERM", [&] { shell->routeSigterm(shell->events_); });
    return G_SOURCE_CONTINUE;
}

void GtkShellApplication::quitActivated(GSimpleAction*, GVariant*, gpointer self) {
    runGuarded("quit action", [&] { static_cast<GtkShellApplication*>(self)->terminate(); });
}

}  // namespace halvik::platform
