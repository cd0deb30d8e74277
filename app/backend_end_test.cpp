// A backend the shell started that ends by itself, on the fake platform: the log line, the page at once,
// Reload and Home starting it again as the launch did (once, never by themselves), a server the shell did
// not start, and a stop that must not look like a crash.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "app/app_delegate.h"
#include "services/app_log.h"
#include "services/backend.h"
#include "tests/installed_shell.h"
#include "ui/status_page.h"

namespace halvik {
namespace {

using testing::FakeChild;
using testing::InstalledShell;
using testing::readFile;

const std::string kNotResponding =
    "CRM не отвечает. Нажмите Ctrl+R, чтобы повторить. Подробности в файле app.log в папке "
    "«~/.local/share/Halvik CRM».";
const std::string kNotReady =
    "CRM не запустилась. Подробности в файле app.log в папке «~/.local/share/Halvik CRM».";
const std::string kStarting = "Запуск CRM…";

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

TEST(DescribeExit, NamesTheStatusOrTheSignal) {
    const struct {
        platform::ChildExit how;
        const char* text;
    } cases[] = {
        {{.bySignal = false, .code = 0}, "exit status 0"},
        {{.bySignal = false, .code = 3}, "exit status 3"},
        {{.bySignal = true, .code = SIGKILL}, "signal 9 (SIGKILL)"},
        {{.bySignal = true, .code = SIGSEGV}, "signal 11 (SIGSEGV)"},
        {{.bySignal = true, .code = 200}, "signal 200"},  // no name for it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describeExit(c.how), c.text);
    }
}

class BackendEnd : public ::testing::Test {
  protected:
    // The shell's own backend has answered: home page shown, tunnel proxy started.
    BackendEnd() {
        installed_.installProxy();
        installed_.launch({{.ready = false}, {.ready = true}});
        queue().advance(1);
        EXPECT_EQ(prepared(), 2u);
        view().current = installed_.config.home;
    }
    testing::FakeQueue& queue() { return installed_.fake.queue; }
    testing::FakeWebView& view() { return *installed_.fake.desktop.webView; }
    AppDelegate& shell() { return installed_.shell(); }
    std::size_t prepared() const { return installed_.fake.launcher.prepared.size(); }
    FakeChild& child(std::size_t i) { return *installed_.fake.launcher.prepared.at(i); }
    std::size_t probes() const { return installed_.fake.probe.urls.size(); }
    std::string lastPage() { return view().htmlLoads.back(); }
    // Lines of the log and of the one it was rotated into.
    std::size_t linesWith(const std::string& text) {
        return count(readFile(installed_.log().string() + ".1") + readFile(installed_.log()), text);
    }
    // The backend ends by itself; the end reaches the backend part on the queue.
    void crash(std::size_t backend = 0, platform::ChildExit how = {.bySignal = true, .code = SIGKILL}) {
        child(backend).end(how);
        queue().advance(0);
    }

    InstalledShell installed_;
};

TEST(BackendEndLine, AnEndAfterTheAnswerIsOneLineAndTheNotRespondingPageAtOnceAndNothingMore) {
    const struct {
        platform::ChildExit how;
        const char* line;
    } cases[] = {
        {{.bySignal = true, .code = SIGKILL},
         "[app] backend ended by itself (pid 4242): signal 9 (SIGKILL)\n"},
        {{.bySignal = false, .code = 3}, "[app] backend ended by itself (pid 4242): exit status 3\n"},
    };
    for (const auto& c : cases) {
        InstalledShell installed;
        installed.launch({{.ready = false}, {.ready = true}});
        installed.fake.queue.advance(1);
        const std::size_t pages = installed.pagesShown();
        installed.fake.launcher.prepared.at(0)->end(c.how);
        installed.fake.queue.advance(0);
        const std::string log = readFile(installed.log());
        EXPECT_EQ(count(log, c.line), 1u) << log;
        EXPECT_EQ(count(log, "backend ended"), 1u) << log;
        ASSERT_EQ(installed.pagesShown(), pages + 1);
        EXPECT_EQ(installed.fake.desktop.webView->htmlLoads.back(), statusPageDocument(kNotResponding));
        // Never started again by itself.
        installed.fake.queue.advance(600);
        EXPECT_EQ(installed.fake.launcher.prepared.size(), 1u);
        EXPECT_EQ(installed.pagesShown(), pages + 1);
    }
}

TEST_F(BackendEnd, ReloadAndHomeStartItAgainAsTheLaunchDidAndTheTunnelRunsOn) {
    for (const Command command : {Command::Reload, Command::GoHome, Command::Reload}) {
        const std::size_t preparedBefore = prepared();
        crash(preparedBefore == 2 ? 0 : preparedBefore - 1);
        const std::string rotated = installed_.log().string() + ".1";
        if (command == Command::GoHome) {
            // The log has grown past its limit meanwhile: the start rotates it, as at the launch.
            std::filesystem::resize_file(installed_.log(), kLogRotationThreshold + 1);
            ASSERT_FALSE(std::filesystem::exists(rotated));
        }
        const std::size_t probesBefore = probes();
        const std::size_t loadsBefore = installed_.homeLoads().size();
        installed_.fake.probe.answers = {{.ready = false}, {.ready = false}, {.ready = true}};
        shell().perform(command);
        EXPECT_EQ(lastPage(), statusPageDocument(kStarting));
        queue().advance(0.01);  // nothing answers the first probe: launcher.sh runs again
        ASSERT_EQ(prepared(), preparedBefore + 1);
        FakeChild& again = child(preparedBefore);
        EXPECT_TRUE(again.launched());
        EXPECT_EQ(again.spec().executable, "/bin/bash");
        EXPECT_EQ(again.spec().arguments, std::vector<std::string>{installed_.launcher().string()});
        if (command == Command::GoHome) {
            EXPECT_TRUE(std::filesystem::exists(rotated));
        }
        // First in the list, the proxy still beside it.
        ASSERT_EQ(shell().services().size(), 2u);
        EXPECT_EQ(shell().services()[0], installed_.fake.launcher.prepared.back());
        EXPECT_EQ(shell().services()[1], installed_.fake.launcher.prepared.at(1));
        queue().advance(1);  // the readiness wait: a failed probe, then the answer
        EXPECT_EQ(probes(), probesBefore + 3);
        EXPECT_EQ(installed_.homeLoads().size(), loadsBefore + 1);
        EXPECT_EQ(installed_.homeLoads().back(), installed_.config.home);
        EXPECT_TRUE(child(1).signals.empty()) << "the tunnel runs on";
    }
    EXPECT_EQ(prepared(), 5u);  // backend, proxy, and three starts again
    EXPECT_EQ(linesWith("backend started"), 4u);
    EXPECT_EQ(linesWith("backend ended by itself"), 3u);
    // Up again: the next end is noticed as the first was.
    crash(4);
    EXPECT_EQ(lastPage(), statusPageDocument(kNotResponding));
}

TEST_F(BackendEnd, NeverTwiceAtOnceReloadAndHomeWaitForTheStartUnderWay) {
    crash();
    installed_.fake.probe.answers = {
        {.ready = false, .seconds = 0.5}, {.ready = false, .seconds = 0.5}, {.ready = true, .seconds = 0.5}};
    const std::size_t probesBefore = probes();
    const std::size_t pagesBefore = installed_.pagesShown();
    shell().perform(Command::Reload);
    // While the probe before the start is out, then during the readiness wait.
    for (const double step : {0.1, 0.5, 0.5}) {
        queue().advance(step);
        shell().perform(Command::Reload);
        shell().perform(Command::GoHome);
        shell().perform(Command::Reload);
    }
    queue().advance(5);
    EXPECT_EQ(prepared(), 3u);
    EXPECT_EQ(probes(), probesBefore + 3);
    EXPECT_EQ(installed_.pagesShown(), pagesBefore + 1);  // "Starting the CRM…" only
    EXPECT_EQ(installed_.homeLoads().size(), 2u);         // the launch's and this start's
    // The start is over: a Reload reloads again.
    view().current = installed_.config.home;
    installed_.fake.desktop.effects.clear();
    shell().perform(Command::Reload);
    EXPECT_EQ(installed_.fake.desktop.effects, std::vector<std::string>{"reload"});
}

TEST_F(BackendEnd, AStartAgainThatFailsOrEndsEarlyIsReportedAsAtTheLaunchAndReloadTriesOnceMore) {
    crash();
    installed_.fake.launcher.nextScript = {.launchFails = true, .launchError = "причина"};
    shell().perform(Command::Reload);
    queue().advance(0.01);
    EXPECT_EQ(lastPage(), statusPageDocument("Не удалось запустить CRM: причина"));
    EXPECT_EQ(shell().services()[0], installed_.fake.launcher.prepared.at(0)) << "the list stays as it was";

    installed_.fake.launcher.nextScript = {.endsAfter = 0.1, .exitStatus = 1};
    shell().perform(Command::Reload);
    queue().advance(1);
    EXPECT_EQ(lastPage(), statusPageDocument(kNotReady));
    EXPECT_EQ(linesWith("[app] backend ended by itself (pid 4242): exit status 1\n"), 1u);
    EXPECT_EQ(linesWith("[app] backend ended before it answered"), 1u);

    installed_.fake.launcher.nextScript = {};
    installed_.fake.probe.answers = {{.ready = false}, {.ready = true}};
    shell().perform(Command::Reload);
    queue().advance(1);
    EXPECT_EQ(prepared(), 5u);
    EXPECT_EQ(installed_.homeLoads().size(), 2u);
}

TEST(BackendNotStarted, AServerTheShellDidNotStartIsOnlyReloaded) {
    InstalledShell installed;
    AppDelegate& shell = installed.launch({{.ready = true}});
    installed.fake.queue.advance(1);
    auto& view = *installed.fake.desktop.webView;
    auto& effects = installed.fake.desktop.effects;
    for (const char* current : {"http://127.0.0.1:8780/deals", "about:blank"}) {
        view.current = current;
        effects.clear();
        shell.perform(Command::Reload);
        shell.perform(Command::GoHome);
        EXPECT_EQ(effects.front(),
                  std::string(current) == "about:blank" ? "loadUri http://127.0.0.1:8780/" : "reload");
        EXPECT_EQ(effects.back(), "loadUri http://127.0.0.1:8780/");
    }
    installed.fake.queue.advance(100);
    EXPECT_TRUE(installed.fake.launcher.prepared.empty());
    EXPECT_EQ(installed.fake.probe.urls.size(), 1u);
}

TEST_F(BackendEnd, AServerThatCameMeanwhileIsShownAndIsNoLongerTheShellsToStart) {
    crash();
    installed_.fake.probe.answers = {{.ready = true}};  // someone started one by hand
    shell().perform(Command::Reload);
    queue().advance(0.1);
    EXPECT_EQ(prepared(), 2u);
    EXPECT_EQ(installed_.homeLoads().size(), 2u);
    ASSERT_EQ(shell().services().size(), 1u);
    EXPECT_EQ(shell().services()[0], installed_.fake.launcher.prepared.at(1));
    view().current = installed_.config.home;
    installed_.fake.desktop.effects.clear();
    shell().perform(Command::Reload);
    EXPECT_EQ(installed_.fake.desktop.effects, std::vector<std::string>{"reload"});
}

TEST(BackendStop, IsNoCrashAndStartsNothing) {
    // A quit while it runs; a quit while a start again waits for its probe; one during its readiness wait.
    for (const int moment : {0, 1, 2}) {
        InstalledShell installed;
        installed.launch({{.ready = false}, {.ready = true}});
        installed.fake.queue.advance(1);
        AppDelegate& shell = installed.shell();
        auto& launcher = installed.fake.launcher;
        if (moment > 0) {
            launcher.prepared.at(0)->end({.bySignal = true, .code = SIGKILL});
            installed.fake.queue.advance(0);
            installed.fake.probe.answers = {{.ready = false, .seconds = 0.5},
                                            {.ready = false, .seconds = 0.5}};
            shell.perform(Command::Reload);
            installed.fake.queue.advance(moment == 1 ? 0.1 : 0.7);
            ASSERT_EQ(launcher.prepared.size(), moment == 1 ? 1u : 2u);
        }
        const std::size_t pages = installed.pagesShown();
        const std::size_t probes = installed.fake.probe.urls.size();
        shell.applicationWillTerminate();
        installed.fake.queue.advance(100);
        const std::string log = readFile(installed.log());
        EXPECT_EQ(count(log, "backend ended"), moment == 0 ? 0u : 1u) << moment << ": " << log;
        EXPECT_EQ(installed.pagesShown(), pages) << moment;
        EXPECT_EQ(launcher.prepared.size(), moment == 2 ? 2u : 1u) << moment;
        EXPECT_EQ(installed.fake.probe.urls.size(), probes) << moment << ": no probe after the stop";
        shell.perform(Command::Reload);
        installed.fake.queue.advance(100);
        EXPECT_EQ(launcher.prepared.size(), moment == 2 ? 2u : 1u) << moment;
    }
}

}  // namespace
}  // namespace halvik
