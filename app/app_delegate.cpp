#include "app/app_delegate.h"

#include <utility>

#include "common/language.h"
#include "services/log_keeper.h"

namespace halvik {

AppDelegate::AppDelegate(const Config& config, const Installation& installation, platform::Platform& platform)
    : config_(config),
      installation_(installation),
      platform_(platform),
      log_(config_.dataDir),
      children_(config_, platform.processes, log_,
                installation.executableDir ? std::optional(logKeeperIn(*installation.executableDir))
                                           : std::nullopt),
      tunnel_(installation.executableDir, config.dataDir, platform.queue, platform.clock, children_.tasks(),
              [this](const std::string& executable, const std::vector<std::string>& arguments) {
                  return children_.prepare(executable, arguments);
              }),
      shutdown_(children_, platform.clock, platform.queue),
      page_(config_, platform.desktop, platform.queue, platform.clock, log_, *this),
      window_(config_, platform.desktop, platform.queue, log_),
      tray_(config_, platform.desktop),
      backend_(config_, installation.resourceDir, platform, log_, children_, *this) {
    window_.onClosed([this] { windowClosed(); });
}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::english() const {
    return englishIn(config_.dataDir);
}

void AppDelegate::backendAnswers() {
    if (std::exchange(firstAnswer_, false)) {
        // The page loading since the window was made is this answer's, unless a server had to be started.
        if (!homeFirst_ || !backend_.foundRunning()) {
            showFirstPage();
        }
    } else {
        page_.loadHome();
    }
}

void AppDelegate::backendFirstAnswered() {
    // The tunnel starts with the backend's first answer and runs on from then.
    tunnel_.start();
}

void AppDelegate::backendStatus(const Status& status) {
    page_.showStatus(status);
}

bool AppDelegate::serverMayBeShown() {
    return backend_.serverMayBeShown();
}

void AppDelegate::notificationClicked() {
    // As a click on a window's entry in a task bar would: back from minimised or hidden, in front.
    window_.show();
}

void AppDelegate::windowClosed() {
    const auto& backend = backend_.task();
    tray_.windowClosed(backend && backend->isRunning());
}

void AppDelegate::stopEverything() {
    tunnel_.stop();  // first, so that no tick starts a proxy while the children are stopped
    shutdown_.stopChildren();
    platform_.desktop.settings().flush();
}

}  // namespace halvik
