#include "services/backend.h"

#include "platform/files.h"

#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <system_error>
#include <utility>
#include <vector>

namespace halvik {

using platform::PortHolder;

std::string describeExit(const platform::ChildExit& how) {
    if (!how.bySignal) {
        return "exit status " + std::to_string(how.code);
    }
    const char* name = ::sigabbrev_np(how.code);
    return "signal " + std::to_string(how.code) + (name != nullptr ? std::string(" (SIG") + name + ")" : "");
}

bool portHolderAcceptable(const PortHolder& holder, uid_t self, bool answered) {
    switch (holder.kind) {
        case PortHolder::Kind::Found:
            return holder.uid == self;
        case PortHolder::Kind::None:
            return !answered;
        case PortHolder::Kind::Unknown:
            break;
    }
    return false;
}

Backend::Backend(const Config& config, std::optional<std::filesystem::path> resourceDir,
                 platform::Platform& platform, AppLog& log, Children& children, BackendListener& listener)
    : config_(config),
      resourceDir_(std::move(resourceDir)),
      platform_(platform),
      log_(log),
      children_(children),
      listener_(listener),
      scope_(platform.queue) {}

void Backend::launch() {
    if (!resourceDir_ || !platform::isExecutableFile(*resourceDir_ / kBackendScript)) {
        tell({StatusKind::Damaged});
        return;
    }
    if (!portIsUsable(config_.port)) {
        // No server can answer on such a port: say so at once instead of a start that can only fail.
        tell({StatusKind::UnusablePort});
        return;
    }
    probeOwnServer([this](bool ready) {
        if (ready) {
            // This user's server is already there (left running, or started by hand): show it, start
            // nothing.
            foundRunning_ = true;
            tellAnswers();
        } else {
            start();
        }
    });
}

bool Backend::answersAlready() {
    if (!resourceDir_ || !platform::isExecutableFile(*resourceDir_ / kBackendScript) ||
        !portIsUsable(config_.port)) {
        return false;  // the launch says why
    }
    const int port = static_cast<int>(config_.port);
    const PortHolder holder = platform_.ports.loopbackListener(port);
    if (holder.kind != PortHolder::Kind::Found || !portHolderAcceptable(holder, ::geteuid(), false)) {
        return false;
    }
    return platform_.http.answersNow(config_.home, kEarlyProbeTimeoutSeconds) &&
           portHolderAcceptable(platform_.ports.loopbackListener(port), ::geteuid(), true);
}

void Backend::probe(std::function<void(bool)> completion) {
    // The guard: an answer that arrives after this object is gone finds nothing to call.
    platform_.http.get(config_.home, kProbeTimeoutSeconds, scope_.guard(std::move(completion)));
}

void Backend::start() {
    phase_ = Phase::Starting;
    log_.open();
    const std::string script = plainPath(*resourceDir_ / kBackendScript);
    auto backend = children_.prepare(kBackendInterpreter, {script});
    std::string error;
    if (!backend->launch(error)) {
        phase_ = Phase::Idle;
        tell({StatusKind::StartFailed, error});
        return;
    }
    log_.note("backend started (pid " + std::to_string(backend->processId()) + "): " + kBackendInterpreter +
              " " + script);
    backend->onEnd(scope_.guard(std::function<void(platform::ChildExit)>(
        [this, task = backend.get()](platform::ChildExit how) { ended(task, how); })));
    // In place of one that has ended, still first; a tunnel proxy already running stays listed.
    auto& tasks = children_.tasks();
    if (task_) {
        std::erase(tasks, task_);
    }
    tasks.insert(tasks.begin(), backend);
    task_ = std::move(backend);
    waitUntilReady(kReadinessRetries);
}

void Backend::waitUntilReady(int attempts) {
    probeOwnServer([this, attempts](bool ready) {
        if (task_ && !listed()) {
            return;  // a stop has taken the backend
        }
        if (ready) {
            log_.note("backend answers at " + config_.home);
            phase_ = Phase::Answering;
            tellAnswers();
            if (!std::exchange(answeredOnce_, true)) {
                listener_.backendFirstAnswered();
            }
            return;
        }
        const bool backendLives = !task_ || task_->isRunning();
        if (attempts > 0 && backendLives) {
            scope_.postAfter(kReadinessPauseSeconds, [this, attempts] { waitUntilReady(attempts - 1); });
            return;
        }
        phase_ = Phase::Idle;
        log_.note(backendLives ? "backend did not answer at " + config_.home + " after " +
                                     std::to_string(kReadinessRetries + 1) + " probes"
                               : "backend ended before it answered at " + config_.home);
        tell({StatusKind::DidNotStart});
    });
}

void Backend::probeOwnServer(std::function<void(bool)> completion) {
    const int port = static_cast<int>(config_.port);
    // Looked at before the probe too: another user's server then gets no request at all, not even the
    // probe's cookie-less GET, and a taken port is named without waiting for an answer. A holder that
    // cannot be told yet may still turn out to be nothing once the probe has had no answer.
    if (const PortHolder holder = platform_.ports.loopbackListener(port);
        holder.kind == PortHolder::Kind::Found && !portHolderAcceptable(holder, ::geteuid(), false)) {
        refuse(holder);
        return;
    }
    probe([this, port, completion = std::move(completion)](bool answered) {
        if (!answered) {
            completion(false);
            return;
        }
        // Looked at again: the answer may come from a listener that was not there a moment ago.
        const PortHolder holder = platform_.ports.loopbackListener(port);
        if (portHolderAcceptable(holder, ::geteuid(), true)) {
            completion(true);
            return;
        }
        refuse(holder);
    });
}

bool Backend::serverMayBeShown() {
    const PortHolder holder = platform_.ports.loopbackListener(static_cast<int>(config_.port));
    if (portHolderAcceptable(holder, ::geteuid(), false)) {
        ++outcomes_;
        return true;
    }
    refuse(holder);
    return false;
}

void Backend::tell(const Status& status) {
    ++outcomes_;
    listener_.backendStatus(status);
}

void Backend::tellAnswers() {
    ++outcomes_;
    listener_.backendAnswers();
}

void Backend::refuse(const PortHolder& holder) {
    // A start under way ends here: what answers on the port is not shown, now or later.
    phase_ = Phase::Idle;
    if (holder.kind == PortHolder::Kind::Found) {
        refuseOtherUser(holder.uid);
        return;
    }
    // At the launch nothing has opened the log yet: this line is reason enough to.
    if (!log_.isOpen()) {
        log_.open();
    }
    const std::string port = std::to_string(config_.port);
    const std::string reason = holder.kind == PortHolder::Kind::Unknown
                                   ? holder.reason
                                   : "no listener for 127.0.0.1:" + port + " in the kernel's socket tables";
    log_.note("the owner of the server answering on port " + port + " cannot be told (" + reason +
              "): not shown");
    tell({StatusKind::PortOwnerUnknown});
}

void Backend::refuseOtherUser(uid_t uid) {
    // Nothing of the port loads already; the name only words what the page and the log say. Said once,
    // with the name or, when it is late, the uid alone; the page only if nothing newer was told meanwhile.
    auto said = std::make_shared<bool>(false);
    const unsigned outcome = ++outcomes_;
    const std::function<void(std::string)> say = [this, uid, said, outcome](const std::string& name) {
        if (std::exchange(*said, true)) {
            return;
        }
        if (!log_.isOpen()) {
            log_.open();
        }
        const std::string id = "uid " + std::to_string(uid);
        log_.note("port " + std::to_string(config_.port) + " is held by another user's program (" +
                  (name.empty() ? id : name + ", " + id) + "): not shown");
        if (outcome == outcomes_) {
            tell({StatusKind::PortHeldByOtherUser, name.empty() ? id : name});
        }
    };
    platform_.users.nameOf(uid, scope_.guard(say));
    scope_.postAfter(kUserNameWaitSeconds, [say] { say(""); });
}

void Backend::ended(const platform::ChildTask* task, platform::ChildExit how) {
    // An earlier backend's end, or one a stop has caused (the stop empties the list first): no news.
    if (task != task_.get() || !listed()) {
        return;
    }
    log_.note("backend ended by itself (pid " + std::to_string(task_->processId()) +
              "): " + describeExit(how));
    // During a start the readiness wait notices it and says the CRM did not start.
    if (phase_ == Phase::Answering) {
        phase_ = Phase::Idle;
        tell({StatusKind::NotResponding});
    }
}

bool Backend::startsForReload() {
    if (phase_ == Phase::Starting) {
        return true;  // the start shows the home page itself once the backend answers
    }
    if (!listed() || task_->isRunning()) {
        return false;
    }
    startAgain();
    return true;
}

void Backend::startAgain() {
    ++restarts_;
    phase_ = Phase::Starting;
    tell({StatusKind::Starting});
    probeOwnServer([this](bool ready) {
        if (!listed()) {
            return;  // a stop came first
        }
        if (ready) {
            // A server of this user's came meanwhile (started by hand): shown as at the launch, and no
            // longer the shell's to start or stop.
            std::erase(children_.tasks(), task_);
            task_.reset();
            phase_ = Phase::Idle;
            foundRunning_ = true;
            tellAnswers();
            return;
        }
        start();
    });
}

}  // namespace halvik
