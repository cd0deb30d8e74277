#include "ui/main_window.h"

#include "common/language.h"
#include "ui/full_screen.h"
#include "ui/navigation.h"
#include "ui/permissions.h"
#include "ui/status_texts.h"
#include "ui/window_frame.h"

namespace halvik {
namespace {

constexpr int kContentWidth = 1320;
constexpr int kContentHeight = 880;
constexpr const char* kFrameKey = "HalvikCRMMain";

}  // namespace

MainWindow::MainWindow(const Config& config, platform::Desktop& desktop, platform::MainQueue& queue,
                       NoteSink& notes)
    : config_(config), desktop_(desktop), notes_(notes), scope_(queue) {}

platform::Window& MainWindow::build(std::vector<platform::Menu> menus, platform::PageEvents& page,
                                    platform::PageRequests& requests, platform::NoticeSink& notices,
                                    std::string firstDocument, std::string firstWords,
                                    std::string firstAddress) {
    window_ = desktop_.createWindow({.title = "Halvik CRM",
                                     .contentWidth = kContentWidth,
                                     .contentHeight = kContentHeight,
                                     .buttonNames = windowButtonNames(englishIn(config_.dataDir))},
                                    {.applicationName = "HalvikCRMApp",
                                     .backForwardGestures = true,
                                     .spellingLanguages = spellingLanguages(englishIn(config_.dataDir)),
                                     .notificationOrigins = {notificationOrigin(config_.port)},
                                     .mainPageAddresses = backendAddressPrefixes(config_.port),
                                     .developerTools = config_.developerTools,
                                     .firstDocument = std::move(firstDocument),
                                     .firstAddress = std::move(firstAddress),
                                     .firstWords = std::move(firstWords)},
                                    {*this, page, requests, notices});
    if (!menus.empty()) {
        window_->setMenuBar(std::move(menus));
    }
    place();
    return *window_;
}

void MainWindow::place() {
    window_->center();
    platform::Settings& settings = desktop_.settings();
    if (const auto saved = settings.text(kFrameKey)) {
        if (const auto frame = parseFrameText(*saved)) {
            window_->setFrame(*frame);
            // Saved on a monitor that has gone since: back on screen, where the window starts.
            const auto areas = window_->allVisibleScreenFrames();
            if (!areas.empty() && !meetsAnyArea(*frame, areas)) {
                window_->center();
            }
        }
    }
    // The reset comes before the window is shown: a shown window resizes later, when its window manager
    // agrees, and would be centred by its old size and enter full screen before the reset took effect.
    if (settings.boolean(kFullScreenKey).value_or(false)) {
        if (const auto visible = window_->visibleScreenFrame();
            visible && frameTakenFromFullScreen(window_->frame(), *visible)) {
            window_->setContentSize(kContentWidth, kContentHeight);
            window_->center();
        }
    }
    // A work area smaller than the window (a laptop's screen, or one scaled 2x) or a saved frame whose strip
    // is out of reach: with no window manager to correct it, the window would open with its buttons and
    // menus off screen.
    if (const auto fitted = frameFittedToScreen(window_->frame(), window_->allVisibleScreenFrames(),
                                                platform::kTopStripHeight)) {
        window_->setFrame(*fitted);
    }
}

void MainWindow::open() {
    if (!window_) {
        return;
    }
    window_->show();
    if (desktop_.settings().boolean(kFullScreenKey).value_or(false)) {
        // After the launch handler has returned, so the first status page is asked for before.
        scope_.post([this] { window_->toggleFullScreen(); });
    }
}

void MainWindow::show() {
    if (window_) {
        window_->show();
    }
}

void MainWindow::hide() {
    if (window_) {
        window_->hide();
    }
}

void MainWindow::minimize() {
    if (window_) {
        window_->minimize();
    }
}

void MainWindow::toggleFullScreen() {
    if (window_) {
        window_->toggleFullScreen();
    }
}

void MainWindow::showAbout(const platform::AboutProgram& about) {
    if (window_) {
        window_->showAbout(about);
    }
}

void MainWindow::showNotice(const std::string& text) {
    if (window_) {
        window_->showNotice(text);
    }
}

std::optional<int> MainWindow::ask(const platform::Alert& alert) {
    if (!window_) {
        return std::nullopt;
    }
    return window_->runAlert(alert);
}

void MainWindow::windowFrameChanged(const platform::Rect& frame) {
    desktop_.settings().setText(kFrameKey, frameText(frame));
}

void MainWindow::windowDidEnterFullScreen() {
    reachTheScreenEdges();
    desktop_.settings().setBoolean(kFullScreenKey, true);
}

void MainWindow::windowDidExitFullScreen() {
    desktop_.settings().setBoolean(kFullScreenKey, false);
}

void MainWindow::screensChanged() {
    reachTheScreenEdges();
}

void MainWindow::windowClosed() {
    if (closed_) {
        closed_();
    }
}

void MainWindow::reachTheScreenEdges() {
    if (!window_ || !window_->isFullScreen()) {
        return;
    }
    const auto screen = window_->screenFrame();
    if (!screen) {
        return;
    }
    if (window_->frame() != *screen) {
        window_->setFrame(*screen);
    }
    notes_.note(fullScreenLine(window_->frame(), *screen, kCameraStrip));
}

}  // namespace halvik
