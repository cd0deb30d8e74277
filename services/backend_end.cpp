// A backend the shell started that ends by itself (a crash, the out-of-memory killer): the log says how,
// the window says the CRM is not responding, and Reload or Home start it again as the launch did. Never
// by itself, and never while a start is under way; a server the shell did not start is only reloaded.
#include <signal.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "app/app_delegate.h"
#include "services/backend.h"

namespace halvik {

std::string describeExit(const platform::ChildExit& how) {
    if (!how.bySignal) {
        return "exit status " + std::to_string(how.code);
    }
    const char* name = ::sigabbrev_np(how.code);
    return "signal " + std::to_string(how.code) + (name != nullptr ? std::string(" (SIG") + name + ")" : "");
}

bool AppDelegate::backendListed() const {
    return backend_ && std::find(services_.begin(), services_.end(), backend_) != services_.end();
}

void AppDelegate::backendEnded(const platform::ChildTask* task, platform::ChildExit how) {
    // An earlier backend's end, or one a stop has caused (the stop empties services_ first): no news.
    if (task != backend_.get() || !backendListed()) {
        return;
    }
    note("backend ended by itself (pid " + std::to_string(backend_->processId()) + "): " + describeExit(how));
    // During a start the readiness wait notices it and says the CRM did not start.
    if (backendPhase_ == BackendPhase::Answering) {
        backendPhase_ = BackendPhase::Idle;
        showNotResponding();
    }
}

bool AppDelegate::backendTakesReload() {
    if (backendPhase_ == BackendPhase::Starting) {
        return true;  // the start shows the home page itself once the backend answers
    }
    if (!backendListed() || backend_->isRunning()) {
        return false;
    }
    startBackendAgain();
    return true;
}

void AppDelegate::startBackendAgain() {
    backendPhase_ = BackendPhase::Starting;
    showMessage(L("Запуск CRM…", "Starting the CRM…"));
    probeOwnServer([this](bool ready) {
        if (!backendListed()) {
            return;  // a stop came first
        }
        if (ready) {
            // A server of this user's came meanwhile (started by hand): shown as at the launch, and no
            // longer the shell's to start or stop.
            std::erase(services_, backend_);
            backend_.reset();
            backendPhase_ = BackendPhase::Idle;
            loadHome();
            return;
        }
        startServices();
    });
}

}  // namespace halvik
