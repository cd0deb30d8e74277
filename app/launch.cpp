#include <string>

#include "app/app_delegate.h"

namespace halvik {

void AppDelegate::applicationDidFinishLaunching() {
    buildWindow();
    if (!portIsUsable(config_.port)) {
        // No server can answer on such a port: say so at once instead of a start that can only fail.
        const std::string port = std::to_string(config_.port);
        showMessage(L("Порт CRM_PORT=" + port + " не подходит: укажите число от 1 до 65535.",
                      "CRM_PORT=" + port + " is not a usable port: set a number from 1 to 65535."));
        return;
    }
    showMessage(L("Запуск CRM…", "Starting the CRM…"));
}

}  // namespace halvik
