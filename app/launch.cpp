#include "app/app_delegate.h"

namespace halvik {

void AppDelegate::applicationDidFinishLaunching() {
    buildWindow();
    showMessage(L("Запуск CRM…", "Starting the CRM…"));
}

}  // namespace halvik
