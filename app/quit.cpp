#include "app/app_delegate.h"
#include "services/shutdown.h"

namespace halvik {

bool AppDelegate::applicationShouldTerminate() {
    // Stopping a running backend may interrupt its work: that takes the user's word, which the quit
    // confirmation asks for. Until it exists, only a shell with nothing running quits on request.
    return !anyRunning(services_);
}

void AppDelegate::applicationWillTerminate() {
    stopServices();
    platform_.desktop.settings().flush();
}

}  // namespace halvik
