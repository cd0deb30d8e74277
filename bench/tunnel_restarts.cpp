// Memory of the shell across tunnel proxy restarts: the real platform (fork/exec launcher, GLib clock
// and main loop) and the shell's own supervisor (the hub's parts without a window), its tick called directly
// instead of every 10 s. The proxies are real processes (tests/tunnel_restarts.h). Prints the shell's RSS,
// PSS and open descriptors after a warm-up and as the restarts go on.
//   tunnel-restarts [WARM-UP [RESTARTS]]   (100 and 1,000 by default)
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/installation.h"
#include "platform/gtk/runtime/glib_loop.h"
#include "platform/gtk/runtime/gtk_desktop.h"
#include "platform/gtk/runtime/gtk_shell_application.h"
#include "platform/gtk/runtime/password_user_names.h"
#include "platform/gtk/runtime/soup_probe.h"
#include "platform/gtk/runtime/spawned_child.h"
#include "platform/kernel_port_owners.h"
#include "tests/process_table.h"
#include "tests/shell_parts.h"
#include "tests/tunnel_restarts.h"

namespace {

using namespace halvik;
using testing::ShellParts;

// Prints one line of figures once GLib has reaped every proxy the shell handed to it.
void report(const char* label, int restarts) {
    const pid_t self = ::getpid();
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (testing::childrenOf(self).size() > 1 && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    const auto memory = testing::memoryOf(self);
    std::printf(
        "%-14s %5d restarts: RSS %6.1f MB, PSS %6.1f MB, private %6.1f MB, %zu open fds, %zu children\n",
        label, restarts, memory ? memory->rssKb / 1024.0 : 0.0, memory ? memory->pssKb / 1024.0 : 0.0,
        memory ? memory->privateKb / 1024.0 : 0.0, testing::openFds().size(),
        testing::childrenOf(self).size());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const int warmUp = argc > 1 ? std::atoi(argv[1]) : 100;
    const int restarts = argc > 2 ? std::atoi(argv[2]) : 1000;
    std::string folder = (std::filesystem::temp_directory_path() / "tunnel-restarts-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path temp = folder;

    platform::GtkShellApplication application;
    platform::GLibClock clock;
    platform::GLibMainQueue queue;
    platform::SpawningLauncher launcher;
    platform::SoupProbe probe;
    platform::GtkDesktop desktop(nullptr, temp / "settings.ini");
    platform::KernelPortOwners ports;
    platform::PasswordUserNames users;
    platform::Platform platform{application, clock, queue, launcher, probe, desktop, ports, users};
    const Config config{9125, homeUrl(9125), temp / "data"};
    testing::TunnelRestarts rig(temp / "bin", config.dataDir);
    int status = 0;
    {
        ShellParts shell(config, temp / "bin", platform);
        shell.openLog();
        shell.startTunnel();
        // The timer's handler, then the main loop until a replacement it began is over.
        const auto tick = [&] {
            shell.tunnel().tick();
            while (shell.tunnel().replacing()) {
                g_main_context_iteration(nullptr, TRUE);
            }
        };
        std::string error;
        for (int i = 0; i < warmUp + restarts && error.empty(); ++i) {
            error = rig.restart(shell, tick);
            if (rig.restarts() == warmUp) {
                report("after warm-up:", rig.restarts());
            } else if (rig.restarts() == warmUp + restarts / 2) {
                report("half-way:", rig.restarts());
            } else if (rig.restarts() == warmUp + restarts) {
                report("at the end:", rig.restarts());
            }
        }
        if (!error.empty()) {
            std::fprintf(stderr, "tunnel-restarts: %s\n", error.c_str());
            status = 1;
        }
        shell.stopServices();
    }
    std::error_code ignored;
    std::filesystem::remove_all(temp, ignored);
    return status;
}
