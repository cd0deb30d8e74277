// Memory of the UI process across status pages and navigations: the shell's real window and web view
// (CRMWindow, GtkWebView through GtkDesktop) alternate between the not-responding status page and the
// pages of a loopback backend, each load waited for until it has finished. Prints the RSS and PSS of
// this process and of each WebKit process after a warm-up and as the steps go on. Needs a display.
//   status-pages BASE-URL [WARM-UP [STEPS]]   (100 and 1,000 steps; a step is a status page, then a page)
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gtk/runtime/gtk_desktop.h"
#include "tests/process_table.h"
#include "ui/status_page.h"
#include "ui/status_texts.h"

namespace {

using namespace halvik;

class LoadCounter final : public platform::PageEvents {
  public:
    void pageFinished(const std::string&) override { ++finished; }
    void provisionalLoadFailed(platform::LoadFailure) override { ++failed; }
    int finished = 0;
    int failed = 0;
};

// Runs the main loop until one more load has finished (true) or failed or 10 s passed (false).
bool waitForLoad(LoadCounter& loads) {
    const int finished = loads.finished;
    const int failed = loads.failed;
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    const guint wake = g_timeout_add(
        50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (loads.finished == finished && loads.failed == failed && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(wake);
    return loads.finished > finished;
}

// The program's file name (comm would cut WebKit's process names at 15 characters).
std::string command(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
    std::string program;
    std::getline(file, program, '\0');
    return std::filesystem::path(program).filename().string();
}

void report(const char* label, int steps) {
    const auto line = [](const std::string& name, const std::optional<testing::Memory>& memory) {
        if (memory) {
            std::printf("  %-22s RSS %7.1f MB, PSS %7.1f MB, private %7.1f MB\n", name.c_str(),
                        memory->rssKb / 1024.0, memory->pssKb / 1024.0, memory->privateKb / 1024.0);
        }
    };
    std::printf("%s %d steps:\n", label, steps);
    line("UI process (shell)", testing::memoryOf(::getpid()));
    for (const auto& child : testing::childrenOf(::getpid())) {
        line(command(child.pid), testing::memoryOf(child.pid));
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: status-pages BASE-URL [WARM-UP [STEPS]]\n");
        return 2;
    }
    const std::string base = argv[1];
    const int warmUp = argc > 2 ? std::atoi(argv[2]) : 100;
    const int steps = argc > 3 ? std::atoi(argv[3]) : 1000;
    const char* pages[] = {"", "page2", "page3", "page4"};
    const std::string notResponding = statusPageDocument(statusText(
        {StatusKind::NotResponding}, {.english = true, .port = 8780, .folder = "~/.local/share/Halvik CRM"}));

    platform::GtkDesktop desktop(nullptr, std::filesystem::temp_directory_path() / "status-pages.ini");
    LoadCounter loads;
    platform::WindowEvents windowEvents;
    platform::PageRequests requests;
    platform::NoticeSink notices;
    auto window = desktop.createWindow({.title = "Halvik CRM", .contentWidth = 1320, .contentHeight = 880},
                                       {.applicationName = "HalvikCRMApp", .backForwardGestures = true},
                                       {windowEvents, loads, requests, notices});
    window->show();
    for (int step = 1; step <= steps; ++step) {
        window->webView().loadHtml(notResponding);
        if (!waitForLoad(loads)) {
            std::fprintf(stderr, "status-pages: step %d: the status page did not finish loading\n", step);
            return 1;
        }
        window->webView().loadUri(base + pages[step % 4]);
        if (!waitForLoad(loads)) {
            std::fprintf(stderr, "status-pages: step %d: %s did not finish loading\n", step,
                         (base + pages[step % 4]).c_str());
            return 1;
        }
        if (step == warmUp) {
            report("after warm-up:", step);
        } else if (step == (warmUp + steps) / 2 || step == steps) {
            report(step == steps ? "at the end:" : "half-way:", step);
        }
    }
    return 0;
}
