#include "app/app_delegate.h"
#include "app/language.h"
#include "ui/full_screen.h"
#include "ui/permissions.h"
#include "ui/window_frame.h"

namespace halvik {
namespace {

constexpr int kContentWidth = 1320;
constexpr int kContentHeight = 880;
constexpr const char* kFrameKey = "HalvikCRMMain";

}  // namespace

void AppDelegate::buildWindow(std::vector<platform::Menu> menus) {
    window_ = platform_.desktop.createWindow(
        {.title = "Halvik CRM", .contentWidth = kContentWidth, .contentHeight = kContentHeight},
        {.applicationName = "HalvikCRMApp",
         .drawsBackground = false,
         .backForwardGestures = true,
         .spellingLanguages = spellingLanguages(english()),
         .notificationOrigins = {notificationOrigin(config_.port)},
         .developerTools = config_.developerTools},
        {*this, *this, *this, *this});
    webView_ = &window_->webView();
    if (!menus.empty()) {
        window_->setMenuBar(std::move(menus));
    }
    window_->center();

    platform::Settings& settings = platform_.desktop.settings();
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
    const bool returnToFullScreen = settings.boolean(kFullScreenKey).value_or(false);
    if (returnToFullScreen) {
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
    window_->show();
    if (returnToFullScreen) {
        // After the launch handler has returned, so the first status page is asked for before.
        scope_.post([this] { window_->toggleFullScreen(); });
    }
}

void AppDelegate::windowFrameChanged(const platform::Rect& frame) {
    platform_.desktop.settings().setText(kFrameKey, frameText(frame));
}

}  // namespace halvik
