#include <string>

#include "app/app_delegate.h"
#include "services/backend.h"

namespace halvik {

void AppDelegate::applicationDidFinishLaunching() {
    // Titled in the language of this moment; a later change shows at the next start.
    buildWindow(buildMenuBar());
    // Before any child can exist.
    stopServicesOnSigterm();
    showMessage(L("Запуск CRM…", "Starting the CRM…"));

    if (!installation_.resourceDir || !isExecutableFile(*installation_.resourceDir / kBackendScript)) {
        showMessage(L("Приложение повреждено: не найден launcher.sh. Установите Halvik CRM заново.",
                      "The app is damaged: launcher.sh is missing. Please install Halvik CRM again."));
        return;
    }
    resources_ = installation_.resourceDir;

    if (!portIsUsable(config_.port)) {
        // No server can answer on such a port: say so at once instead of a start that can only fail.
        const std::string port = std::to_string(config_.port);
        showMessage(L("Порт CRM_PORT=" + port + " не подходит: укажите число от 1 до 65535.",
                      "CRM_PORT=" + port + " is not a usable port: set a number from 1 to 65535."));
        return;
    }

    probeOwnServer([this](bool ready) {
        if (ready) {
            // This user's server is already there (left running, or started by hand): show it, start
            // nothing.
            loadHome();
        } else {
            startServices();
        }
    });
}

}  // namespace halvik
