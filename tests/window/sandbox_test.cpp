// The page's web process under bubblewrap (this machine can run it: scripts/setup.sh installs it): it has
// a mount namespace of its own, and still reads the files chosen for an upload field, while a download
// is saved where the controller says.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/gtk/runtime/gtk_desktop.h"
#include "platform/gtk/web/gtk_web_view.h"
#include "platform/gtk/window/crm_window.h"
#include "tests/loopback_server.h"
#include "tests/test_support.h"
#include "tests/window/recording_events.h"
#include "tests/window/x_session.h"

namespace halvik {
namespace {

using testing::LoopbackServer;
using testing::runUntil;

std::string link(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::read_symlink(path, error).string();
}

pid_t parentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto end = line.rfind(')');
    if (end == std::string::npos) {
        return 0;
    }
    // After "pid (name) ": the state, then the parent's id.
    std::istringstream rest(line.substr(end + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
}

// The web processes this test program started (its children's children, when bubblewrap is between).
std::vector<pid_t> ownWebProcesses() {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = std::stoi(name);
        if (!link(entry.path() / "exe").ends_with("/WebKitWebProcess")) {
            continue;
        }
        for (pid_t up = parentOf(pid); up > 1; up = parentOf(up)) {
            if (up == ::getpid()) {
                found.push_back(pid);
                break;
            }
        }
    }
    return found;
}

class SandboxTest : public ::testing::Test {
  protected:
    SandboxTest() {
        window_ = desktop_.createWindow({.title = "Halvik CRM", .contentWidth = 900, .contentHeight = 600},
                                        {.applicationName = "HalvikCRMApp"}, events_.listeners());
        window_->show();
    }
    WebKitWebView* view() { return dynamic_cast<platform::GtkWebView&>(window_->webView()).view(); }
    std::string title() {
        const char* text = webkit_web_view_get_title(view());
        return text != nullptr ? text : "";
    }
    void run(const std::string& script) {
        webkit_web_view_evaluate_javascript(view(), script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
    }

    testing::TempDir temp_;
    testing::RecordingEvents events_;
    platform::GtkDesktop desktop_{nullptr, temp_ / "settings.ini"};
    std::unique_ptr<platform::Window> window_;
};

TEST_F(SandboxTest, TheWebProcessHasAMountNamespaceOfItsOwnAndUploadsAndDownloadsWork) {
    LoopbackServer server(
        200, LoopbackServer::Mode::Answer,
        "<input type=file onchange=\"this.files[0].text().then(t => document.title = 'read ' + t)\">"
        "<a href=\"/report.csv\" download=\"report.csv\">get</a>"
        "<script>document.title = 'ready'</script>");
    window_->webView().loadUri(server.url());
    ASSERT_TRUE(runUntil([&] { return title() == "ready"; })) << title();

    const auto processes = ownWebProcesses();
    ASSERT_FALSE(processes.empty()) << "no web process found below this one";
    const std::string ours = link("/proc/self/ns/mnt");
    for (const pid_t pid : processes) {
        const std::string theirs = link("/proc/" + std::to_string(pid) + "/ns/mnt");
        ASSERT_FALSE(theirs.empty()) << pid;
        EXPECT_NE(theirs, ours) << "web process " << pid << " shares the shell's mount namespace";
    }

    // A file the sandbox does not show the page by itself: read through the upload field.
    testing::writeFile(temp_ / "upload.txt", "chosen bytes");
    run("document.querySelector('input').click()");
    ASSERT_TRUE(runUntil([&] { return events_.fileRequests.size() == 1; }));
    events_.fileRequests[0].answer(std::vector{(temp_ / "upload.txt").string()});
    EXPECT_TRUE(runUntil([&] { return title() == "read chosen bytes"; })) << title();

    run("document.querySelector('a').click()");
    ASSERT_TRUE(runUntil([&] { return events_.downloads.size() == 1; }));
    const std::string saved = (temp_ / "saved.csv").string();
    events_.downloads[0]->saveTo(saved);
    ASSERT_TRUE(
        runUntil([&] { return !events_.finishedDownloads.empty() || !events_.failedDownloads.empty(); }));
    EXPECT_EQ(events_.finishedDownloads, std::vector{saved});
    EXPECT_FALSE(testing::readFile(saved).empty());
}

}  // namespace
}  // namespace halvik
