#include "platform/gtk/runtime/gtk_shell_application.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/gtk/runtime/display_loss.h"
#include "platform/gtk/runtime/gtk_desktop.h"
#include "platform/unique_fd.h"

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

}  // namespace

bool sigtermHeldBack() {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGTERM) == 1;
}

// The thread that takes a SIGTERM held back before the launch. Nothing of the controller's has started by
// then (no backend, no log, no settings written; a sandbox trial dies with the program), so it ends the
// program on the spot with status 0, by _exit: the main thread may be anywhere in GLib or GTK, where
// exit()'s handlers must not run beside it.
class GtkShellApplication::SigtermBeforeLaunch {
  public:
    // SIGTERM must already be held back in the calling thread (and so in this one).
    SigtermBeforeLaunch() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        // Not blocking: a thread started before main (JavaScriptCore's, at the library's load) does not
        // hold SIGTERM back, so a signal seen pending here may be delivered there (to GLib's handler,
        // which the main loop answers) before it is read, and a blocking read would then never return.
        signals_.reset(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
        std::array<int, 2> stop{};
        if (!signals_.valid() || ::pipe2(stop.data(), O_CLOEXEC) != 0) {
            return;  // the launch still finds a SIGTERM held back (sigtermHeldBack), only later
        }
        stopRead_.reset(stop[0]);
        stopWrite_.reset(stop[1]);
        thread_ = std::thread([this] { watch(); });
    }
    ~SigtermBeforeLaunch() { stop(); }
    SigtermBeforeLaunch(const SigtermBeforeLaunch&) = delete;
    SigtermBeforeLaunch& operator=(const SigtermBeforeLaunch&) = delete;

    // The launch begins: SIGTERM is the main loop's from now on. False when one came first and this
    // thread is ending the program.
    bool launchBegins() {
        State state = State::waiting;
        if (!state_.compare_exchange_strong(state, State::launched) && state != State::launched) {
            return false;
        }
        stop();
        return true;
    }

  private:
    enum class State { waiting, ending, launched };

    void watch() {
        std::array<pollfd, 2> watched{{{signals_.get(), POLLIN, 0}, {stopRead_.get(), POLLIN, 0}}};
        for (;;) {
            if (::poll(watched.data(), watched.size(), -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (watched[1].revents != 0) {
                return;
            }
            signalfd_siginfo info{};
            if (::read(signals_.get(), &info, sizeof info) != static_cast<ssize_t>(sizeof info)) {
                continue;
            }
            State state = State::waiting;
            if (state_.compare_exchange_strong(state, State::ending)) {
                ::_exit(0);
            }
            // The launch came first: the signal goes back, for the main loop's watch.
            ::kill(::getpid(), SIGTERM);
            return;
        }
    }

    void stop() {
        stopWrite_.reset();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    std::atomic<State> state_{State::waiting};
    UniqueFd signals_;
    UniqueFd stopRead_;
    UniqueFd stopWrite_;  // closed to end the thread
    std::thread thread_;
};

namespace {

constexpr const char* kApplicationId = "com.halvik.CRM";

}  // namespace

GtkShellApplication::GtkShellApplication()
    : application_(gtk_application_new(
          kApplicationId, sessionBusAvailable() ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE)) {
    connections_.emplace_back(application_.get(), "startup", G_CALLBACK(&GtkShellApplication::started), this);
    connections_.emplace_back(application_.get(), "activate", G_CALLBACK(&GtkShellApplication::activated),
                              this);
    GObjectPtr<GSimpleAction> quit(g_simple_action_new("quit", nullptr));
    connections_.emplace_back(quit.get(), "activate", G_CALLBACK(&GtkShellApplication::quitActivated), this);
    g_action_map_add_action(G_ACTION_MAP(application_.get()), G_ACTION(quit.get()));
    // Until the first activation SIGTERM is held back and taken by a thread of its own, which ends the
    // program at once; one that slips past it ends the program in activated(), before anything is built.
    // Later ones reach this watch, just below the controller's own: once that exists it takes the signal
    // first, and this one only gets a SIGTERM that came before it.
    holdSigterm(true);
    beforeLaunch_ = std::make_unique<SigtermBeforeLaunch>();
    // After the hold, so that its threads (GDBus's among them) hold SIGTERM back too.
    anotherRuns_ = std::make_unique<RunningInstanceCheck>(
        kApplicationId,
        (g_application_get_flags(G_APPLICATION(application_.get())) & G_APPLICATION_NON_UNIQUE) == 0);
    sigterm_.reset(g_unix_signal_add_full(G_PRIORITY_HIGH + 1, SIGTERM, &GtkShellApplication::sigtermCaught,
                                          this, nullptr));
}

GtkShellApplication::~GtkShellApplication() {
    connections_.clear();
    beforeLaunch_.reset();
}

int GtkShellApplication::run(ApplicationEvents& events) {
    events_ = &events;
    // GTK, the window and its first load before the bus: the registration's round trips (some 50 ms) then
    // overlap the page's process starting. The bus is asked meanwhile, from the constructor on, whether
    // another start holds the name: a second start makes no window or page of its own (the first shows its
    // window), and the connection made for the question serves the registration below. GTK's own start
    // (the display's connection) goes first, while the answer is on its way. Without an answer by then this
    // start goes on as the first; without a display GtkApplication's own start fails as it always has.
    constexpr std::chrono::milliseconds kAnswerLimit{50};
    const bool display = gtk_init_check(nullptr, nullptr);
    if (!anotherRuns_->anotherRuns(kAnswerLimit) && display) {
        runGuarded("application starting", [&] {
            preferLightTheme();
            events.applicationStarting();
        });
    }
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
        if (shell->waitingAtTheGate_) {
            shell->reopenWaiting_ = true;
            return;
        }
        if (!shell->routeFirstActivation(*shell->events_)) {
            shell->routeActivation(*shell->events_);  // a reopen
            return;
        }
        // Closing the window only hides it; the shell runs until it is told to quit.
        g_application_hold(application);
        if (!shell->gate_) {
            shell->launch();
            return;
        }
        shell->waitingAtTheGate_ = true;
        shell->gate_([shell] { runGuarded("launch", [shell] { shell->launch(); }); });
    });
}

void GtkShellApplication::launch() {
    waitingAtTheGate_ = false;
    if (events_ == nullptr) {
        return;
    }
    if (!beforeLaunch_->launchBegins() || sigtermHeldBack()) {
        routeSigterm(events_);
        return;
    }
    holdSigterm(false);
    routeActivation(*events_);
    if (std::exchange(reopenWaiting_, false)) {
        routeActivation(*events_);
    }
}

gboolean GtkShellApplication::sigtermCaught(gpointer self) {
    auto* shell = static_cast<GtkShellApplication*>(self);
    runGuarded("SIGTERM", [&] { shell->routeSigterm(shell->events_); });
    return G_SOURCE_CONTINUE;
}

void GtkShellApplication::quitActivated(GSimpleAction*, GVariant*, gpointer self) {
    auto* shell = static_cast<GtkShellApplication*>(self);
    runGuarded("quit action", [&] {
        if (shell->events_ != nullptr) {
            shell->events_->applicationQuitRequested();
        }
    });
}

}  // namespace halvik::platform
