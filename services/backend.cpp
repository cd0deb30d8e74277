#include "services/backend.h"

#include <unistd.h>

#include <system_error>
#include <utility>
#include <vector>

#include "app/app_delegate.h"
#include "services/child_process.h"

namespace halvik {

bool isExecutableFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

std::string displayedFolder(const std::filesystem::path& dataDir, const std::string& homeDir) {
    const std::string folder = plainPath(dataDir);
    const std::string home = plainPath(homeDir);
    if (!home.empty() && home != "/" && folder.size() > home.size() && folder.starts_with(home) &&
        folder[home.size()] == '/') {
        return "~" + folder.substr(home.size());
    }
    return folder;
}

void AppDelegate::probe(std::function<void(bool)> completion) {
    // The guard: an answer that arrives after this object is gone finds nothing to call.
    platform_.http.get(config_.home, kProbeTimeoutSeconds, scope_.guard(std::move(completion)));
}

void AppDelegate::startServices() {
    backendPhase_ = BackendPhase::Starting;
    openLog();
    const std::string script = plainPath(*resources_ / kBackendScript);
    auto backend = process(kBackendInterpreter, {script});
    std::string error;
    if (!backend->launch(error)) {
        backendPhase_ = BackendPhase::Idle;
        showMessage(L("Не удалось запустить CRM: " + error, "Could not start the CRM: " + error));
        return;
    }
    note("backend started (pid " + std::to_string(backend->processId()) + "): " + kBackendInterpreter + " " +
         script);
    backend->onEnd(scope_.guard(std::function<void(platform::ChildExit)>(
        [this, task = backend.get()](platform::ChildExit how) { backendEnded(task, how); })));
    // In place of one that has ended, still first; a tunnel proxy already running stays listed.
    if (backend_) {
        std::erase(services_, backend_);
    }
    services_.insert(services_.begin(), backend);
    backend_ = std::move(backend);
    waitUntilReady(kReadinessRetries);
}

void AppDelegate::waitUntilReady(int attempts) {
    probeOwnServer([this, attempts](bool ready) {
        if (backend_ && !backendListed()) {
            return;  // a stop has taken the backend
        }
        if (ready) {
            note("backend answers at " + config_.home);
            backendPhase_ = BackendPhase::Answering;
            loadHome();
            if (!std::exchange(backendAnsweredOnce_, true)) {
                startTunnel();
            }
            return;
        }
        const bool backendLives = !backend_ || backend_->isRunning();
        if (attempts > 0 && backendLives) {
            scope_.postAfter(kReadinessPauseSeconds, [this, attempts] { waitUntilReady(attempts - 1); });
            return;
        }
        backendPhase_ = BackendPhase::Idle;
        note(backendLives ? "backend did not answer at " + config_.home + " after " +
                                std::to_string(kReadinessRetries + 1) + " probes"
                          : "backend ended before it answered at " + config_.home);
        const std::string folder = displayedFolder(config_.dataDir, config_.homeDir);
        showMessage(L("CRM не запустилась. Подробности в файле app.log в папке «" + folder + "».",
                      "The CRM did not start. Details are in app.log in “" + folder + "”."));
    });
}

void AppDelegate::loadHome() {
    // Home and Reload come here too, long after the start: the port may have changed hands since.
    if (webView_ && homeMayLoad()) {
        webView_->loadUri(config_.home);
    }
}

}  // namespace halvik
