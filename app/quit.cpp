#include "app/app_delegate.h"
#include "services/shutdown.h"

namespace halvik {

bool AppDelegate::applicationShouldTerminate() {
    if (!anyRunning(services_) || !window_) {
        return true;
    }
    // Stopping the backend may break off work it is doing: ask first, in the language of this moment.
    const int choice = window_->runAlert({
        L("Закрыть Halvik CRM?", "Quit Halvik CRM?"),
        L("Если сейчас создаются профили в браузере, создание прервётся. Уже открытые профили продолжат "
          "работать: им "
          "нужен только сам браузер.",
          "If browser profiles are being created right now, the creation will stop. Profiles that are "
          "already open "
          "keep working: they only need the browser itself."),
        {L("Закрыть CRM", "Quit CRM"), L("Отмена", "Cancel")},
    });
    return choice == 0;
}

void AppDelegate::applicationWillTerminate() {
    // Off the screen first: the stop can block for the whole grace, and a window that neither redraws
    // nor answers would look hung.
    if (window_) {
        window_->hide();
    }
    stopServices();
    platform_.desktop.settings().flush();
}

void AppDelegate::applicationDisplayLost() {
    // Not a quit the user asked for: say in the log why the backend stops.
    if (anyRunning(services_)) {
        note("the display connection was lost: stopping every child process");
    }
    // No window to hide: the display is gone.
    stopServices();
    platform_.desktop.settings().flush();
}

}  // namespace halvik
