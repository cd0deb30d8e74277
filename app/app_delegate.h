// AppDelegate: the one controller of the shell. It lives for the whole run, owns the window, the child
// processes, the tunnel supervisor and the log, and reacts to platform events, all on the main
// thread. Its methods are defined in the directory of the subsystem they belong to (app/, services/,
// tunnel/, ui/); this header is the hub they all include. It reaches the outside world only through
// platform/ interfaces, so tests drive it with a fake platform.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/installation.h"
#include "app/log_file.h"
#include "app/menu.h"
#include "app/secret_text.h"
#include "platform/platform.h"
#include "platform/task_scope.h"
#include "platform/unique_fd.h"
#include "tunnel/tunnel_supervisor.h"
#include "ui/hand_outs.h"

namespace halvik {

class AppDelegate final : public platform::ApplicationEvents,
                          private platform::WindowEvents,
                          private platform::PageEvents,
                          private platform::PageRequests,
                          private platform::NoticeSink {
  public:
    AppDelegate(const Config& config, const Installation& installation, platform::Platform& platform);
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;
    ~AppDelegate() override;

    // Application events (app/).
    void applicationDidFinishLaunching() override;
    // The program was started again while it runs: bring the window back and give it the focus.
    bool applicationShouldHandleReopen() override;
    bool applicationShouldTerminate() override;
    void applicationWillTerminate() override;
    void applicationDisplayLost() override;

    // Application log (services/app_log.cpp). Notes made before openLog() wait for it.
    void openLog();
    void note(const std::string& text);

    // Backend start and readiness wait (services/backend.cpp).
    void startServices();
    // One GET of the home URL with a short limit; `completion` gets true for any HTTP answer, once, later,
    // on the main loop, and never after this object is gone.
    void probe(std::function<void(bool)> completion);
    void waitUntilReady(int attempts);
    // Whose server answers (services/server_owner.cpp): probe(), made to show a server only when its
    // listening socket belongs to this user. `completion` gets true for the own user's server, false when
    // nothing answers; for another user's listener (then sent no request at all) or one whose owner cannot
    // be told, it is not called: refuseServer() says so on the page and in the log instead.
    void probeOwnServer(std::function<void(bool)> completion);
    void refuseServer(const platform::PortHolder& holder);
    // False, after refuseServer(), when the port is held by another user or by a listener whose owner
    // cannot be told; true when this user's listener or none is there.
    bool homeMayLoad();
    void loadHome();

    // A backend the shell started that ends by itself (services/backend_end.cpp): noted, and the window
    // says the CRM is not responding. Reload and Home then start it again, once; during a start of the
    // shell's backend they wait for it. True when the command was taken for this.
    bool backendTakesReload();

    // Shutdown (services/shutdown.cpp).
    void stopServices();
    void stopServicesOnSigterm();

    // Child processes (services/child_process.cpp).
    std::shared_ptr<platform::ChildTask> process(const std::string& executable,
                                                 const std::vector<std::string>& arguments);

    // Tunnel (tunnel/).
    SecretText tunnelKey() const;
    std::string keyHash() const;
    bool tunnelWanted() const;
    void startTunnel() { tunnel_.start(); }

    // Interface language (app/language.cpp).
    bool english() const;
    std::string L(const std::string& ru, const std::string& en) const;

    // Main menu (app/menu.cpp).
    std::vector<platform::Menu> buildMenuBar();
    void perform(Command command);

    // Window and status page (ui/). The menus go into the window before it is shown.
    void buildWindow(std::vector<platform::Menu> menus = {});
    void showMessage(const std::string& text);
    void showNotResponding();

    // Commands (ui/navigation.cpp, ui/full_screen.cpp).
    void goBack();
    void goForward();
    void goHome();
    void reload();
    void showWindow();
    void toggleFullScreen();

    // The page shown, on the backend's pages only (ui/printing.cpp, ui/zoom.cpp): printed through the
    // desktop's print dialog; zoomed by a step in or out (ZoomIn, ZoomOut) or back to its own size
    // (ActualSize), the level kept in the settings file.
    void print();
    void zoom(Command command);
    double zoomLevel();

    // Read access for tests and the entry point.
    const Config& config() const { return config_; }
    const std::vector<std::shared_ptr<platform::ChildTask>>& services() const { return services_; }
    TunnelSupervisor& tunnel() { return tunnel_; }
    const TunnelSupervisor& tunnel() const { return tunnel_; }
    bool logIsOpen() const { return log_.valid(); }
    int logFd() const { return log_.get(); }
    const std::optional<std::filesystem::path>& resources() const { return resources_; }
    bool hasWindow() const { return window_ != nullptr; }
    bool hasSignalSource() const { return signalSource_ != nullptr; }

  private:
    // Window events (ui/).
    void windowFrameChanged(const platform::Rect& frame) override;
    void windowDidEnterFullScreen() override;
    void windowDidExitFullScreen() override;
    void screensChanged() override;
    void reachTheCamera();

    // Web view events (ui/navigation.cpp).
    platform::NavigationAnswer decideNavigation(const platform::NavigationRequest& request) override;
    void popupRequested(const platform::NavigationRequest& request) override;
    void handOver(const platform::NavigationRequest& request);
    void provisionalLoadFailed(platform::LoadFailure kind) override;
    void contentProcessEnded() override;
    void pageFinished(const std::string& title) override;
    void titleChanged(const std::string& title) override;
    void pageArriving(const std::string& uri) override;  // ui/zoom.cpp
    void zoomWheeled(bool in) override;
    void fileChooserRequested(bool multiple, std::function<void(platform::ChosenFiles)> answer) override;
    void downloadStarted(std::shared_ptr<platform::Download> download) override;
    void downloadFinished(const std::string& path) override;
    void downloadFailed(const std::string& path, const std::string& reason) override;
    // Permissions and notifications (ui/permissions.cpp).
    bool permissionRequested(const platform::PermissionRequest& request) override;
    void notificationActivated() override;
    void platformNotice(const std::string& line) override;  // services/app_log.cpp

    const Config config_;
    const Installation installation_;
    platform::Platform& platform_;

    std::unique_ptr<platform::Window> window_;
    platform::WebView* webView_ = nullptr;  // the window's own
    std::optional<std::filesystem::path> resources_;
    std::vector<std::shared_ptr<platform::ChildTask>> services_;
    TunnelSupervisor tunnel_;  // its proxy's task is in services_ too
    LogFile log_;              // with the notes made before it opened
    std::unique_ptr<platform::SignalWatch> signalSource_;

    // Which foreign addresses the user's actions have handed to the desktop (ui/navigation.cpp).
    HandOuts handOuts_;

    // The backend the shell started (services/backend.cpp, backend_end.cpp): its task, first in services_
    // while the shell owns it (a stop empties services_), or null when it started none.
    enum class BackendPhase {
        Idle,       // none started, or its last start is over without an answer
        Starting,   // from the start to the end of its readiness wait
        Answering,  // its wait ended with the home page
    };
    void startBackendAgain();
    void backendEnded(const platform::ChildTask* task, platform::ChildExit how);
    bool backendListed() const;
    std::shared_ptr<platform::ChildTask> backend_;
    BackendPhase backendPhase_ = BackendPhase::Idle;
    bool backendAnsweredOnce_ = false;  // the tunnel starts with the first answer and runs on

    // Last, so that it goes first: nothing posted for this object runs once its destruction has begun.
    platform::TaskScope scope_;
};

}  // namespace halvik
