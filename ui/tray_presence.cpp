#include "ui/tray_presence.h"

#include <utility>

#include "common/language.h"
#include "ui/status_texts.h"

namespace halvik {

TrayPresence::TrayPresence(const Config& config, platform::Desktop& desktop)
    : config_(config), desktop_(desktop) {}

void TrayPresence::showItem(std::vector<platform::MenuItem> menu, const std::string& iconThemePath) {
    item_ = desktop_.createStatusItem({.title = "Halvik CRM",
                                       .iconName = "com.halvik.CRM",
                                       .iconThemePath = iconThemePath,
                                       .menu = std::move(menu)});
}

void TrayPresence::windowClosed(bool backendRuns) {
    // With the backend gone there is nothing running to speak of; once said, the user knows.
    if (!backendRuns || told_) {
        return;
    }
    told_ = true;
    const NotificationText text =
        keepsRunningNotification(englishIn(config_.dataDir), item_ && item_->inTray());
    desktop_.notify(text.title, text.body);
}

}  // namespace halvik
