#include "app/app_delegate.h"

namespace halvik {

bool AppDelegate::applicationShouldTerminate() {
    // Stopping a running backend may interrupt its work: that takes the user's word, which the quit
    // confirmation asks for. Until it exists, only a shell with nothing running quits on request.
    for (const auto& task : services_) {
        if (task->isRunning()) {
            return false;
        }
    }
    return true;
}

void AppDelegate::applicationWillTerminate() {
    platform_.desktop.settings().flush();
}

}  // namespace halvik
