// AppDelegate: the hub of the shell. It lives for the whole run, takes the application events (launch,
// reopen, quit, display lost) and the menu's commands, owns the parts and wires them together: the log,
// the children, the backend, the tunnel supervisor, the shutdown, the page and the window. Each part holds
// its own state and reaches the platform through the interfaces it needs; the hub only passes outcomes
// from one to another. All on the main thread; tests drive it with a fake platform.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/menu.h"
#include "common/config.h"
#include "common/diagnostics.h"
#include "common/installation.h"
#include "platform/platform.h"
#include "services/app_log.h"
#include "services/backend.h"
#include "services/child_process.h"
#include "services/shutdown.h"
#include "tunnel/tunnel_supervisor.h"
#include "ui/main_window.h"
#include "ui/page.h"
#include "ui/tray_presence.h"

namespace halvik {

class AppDelegate final : public platform::ApplicationEvents, private BackendListener, private PageListener {
  public:
    AppDelegate(const Config& config, const Installation& installation, platform::Platform& platform);
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;
    ~AppDelegate() override;

    // Application events.
    // The window is made (not shown) with its starting page loading, before the bus says whether this
    // start is the one to run; with the CRM's home page instead when this user's server already answers.
    void applicationStarting() override;
    // The window shows, with the starting page (or its words, until the view can be made).
    void applicationWillFinishLaunching() override;
    void applicationDidFinishLaunching() override;
    // The program was started again while it runs: bring the window back and give it the focus.
    bool applicationShouldHandleReopen() override;
    // Quit from the menu or the desktop's quit action: every page has its say first (unsaved edits),
    // then the question about the running children, then the stop.
    void applicationQuitRequested() override;
    bool applicationShouldTerminate() override;
    void applicationWillTerminate() override;
    void applicationDisplayLost() override;

    // The main menu in the interface language of this moment, bound to perform() and the page's editing.
    std::vector<platform::Menu> buildMenuBar();
    // The tray item's menu in the interface language of this moment, bound to perform().
    std::vector<platform::MenuItem> buildStatusItemMenu();
    void perform(Command command);

    // Read access for tests.
    const Config& config() const { return config_; }
    const Children::Tasks& services() const { return children_.tasks(); }
    TunnelSupervisor& tunnel() { return tunnel_; }
    const AppLog& log() const { return log_; }
    bool hasWindow() const { return window_.window() != nullptr; }
    bool hasSignalSource() const { return shutdown_.watchesSigterm(); }

  private:
    bool english() const;
    void stopEverything();
    // The window with its menus and starting page, once per run; shown the first time by openWindow().
    void buildWindow();
    void openWindow();
    // Once the backend first answers: the page the last run was on when it ended abnormally, else home.
    void showFirstPage();
    // Help → Open Data Folder: the folder that holds app.log, in the desktop's file manager.
    void openDataFolder();
    // Help → Copy Diagnostics: what a support request needs, on the clipboard, in the interface language
    // (app/diagnostics.cpp).
    void copyDiagnostics();
    Diagnostics diagnostics();
    // The user closed the main window (its close button, Ctrl+W).
    void windowClosed();

    // BackendListener
    void backendAnswers() override;
    void backendFirstAnswered() override;
    void backendStatus(const Status& status) override;
    // PageListener
    bool serverMayBeShown() override;
    void notificationClicked() override;

    const Config config_;
    const Installation installation_;
    bool pagesAsked_ = false;  // a quit waits for the pages' answers
    bool firstAnswer_ = true;  // the backend has not answered yet in this run
    bool windowOpened_ = false;
    bool homeFirst_ = false;  // the window's first load was the home page: the server answered already
    platform::Platform& platform_;

    AppLog log_;  // with the notes made before it opened
    Children children_;
    TunnelSupervisor tunnel_;  // its proxy's task is among the children too
    Shutdown shutdown_;
    Page page_;
    MainWindow window_;
    TrayPresence tray_;
    Backend backend_;
};

}  // namespace halvik
