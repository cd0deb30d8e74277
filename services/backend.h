// Backend: the CRM's server as the shell sees it. At the launch it shows this user's server when one
// already answers at the home URL, or starts launcher.sh and waits until it answers (at most 201 probes,
// 0.3 s apart); a backend it started that ends by itself is noted and said to be not responding, and
// Reload or Home start it again, once, never while a start is under way. Before anything of the port is
// shown, it checks whose listening socket holds it: the web view sends the user's cookies and typed
// passwords to whatever it loads from there, so only a server of the user running the shell is shown
// (serverMayBeShown() is that one check, for every load of the backend's address). The check compares
// uids only; the name of another user holding the port is looked up without waiting (a directory service
// may take seconds), and the refusal is worded once it comes, or with the uid alone after
// kUserNameWaitSeconds. What the user must
// read is reported as an outcome to BackendListener; the log gets the details. Owned by the hub; main
// thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/config.h"
#include "common/status.h"
#include "platform/platform.h"
#include "platform/task_scope.h"
#include "services/app_log.h"
#include "services/child_process.h"

namespace halvik {

inline constexpr const char* kBackendInterpreter = "/bin/bash";
inline constexpr const char* kBackendScript = "launcher.sh";  // in the resource folder
inline constexpr int kReadinessRetries = 200;                 // at most 201 probes in one wait
inline constexpr double kReadinessPauseSeconds = 0.3;         // from a failed answer to the next probe
inline constexpr double kProbeTimeoutSeconds = 1.0;
inline constexpr double kEarlyProbeTimeoutSeconds = 0.05;  // the window waits for it
inline constexpr double kUserNameWaitSeconds = 2.0;        // then the refusal names the uid alone

// How a child ended, for the log: "exit status 3", "signal 9 (SIGKILL)".
std::string describeExit(const platform::ChildExit& how);

// Whether what holds the port may be shown: a listener of the user `self`. Nothing listening is fine
// before a load (it fails by itself, and the page says the CRM is not responding), but not once something
// has answered: then the answer came from a socket the kernel does not show, and its owner is unknown.
bool portHolderAcceptable(const platform::PortHolder& holder, uid_t self, bool answered);

class BackendListener {
  public:
    virtual ~BackendListener() = default;
    // A server of this user's answers at the home URL: time to show it.
    virtual void backendAnswers() = 0;
    // The backend the shell started has answered for the first time in this run.
    virtual void backendFirstAnswered() = 0;
    // Something the user must read instead of the CRM's pages.
    virtual void backendStatus(const Status& status) = 0;
};

class Backend {
  public:
    enum class Phase {
        Idle,       // none started, or its last start is over without an answer
        Starting,   // from the start to the end of its readiness wait
        Answering,  // its wait ended with the home page
    };

    // `resourceDir` holds launcher.sh (none: the installation is damaged).
    Backend(const Config& config, std::optional<std::filesystem::path> resourceDir,
            platform::Platform& platform, AppLog& log, Children& children, BackendListener& listener);
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // The launch: checks the installation and the port, then shows this user's server or starts one.
    void launch();
    // Before the window's first load, on the spot: whether the launch is about to find this user's server
    // answering, so that the first load can be its page. Only a listener of this user's is probed, for at
    // most kEarlyProbeTimeoutSeconds; nothing listening (the usual start) costs one look at the port.
    // A hint: the launch asks again and decides.
    bool answersAlready();
    // Reload and Home come here first: true when a backend start takes them (one under way, or the
    // backend the shell started has ended and starts again), false when the page may simply load.
    bool startsForReload();
    // The check before any load of the backend's address: true for this user's listener or none; false
    // after the refusal has been logged and reported.
    bool serverMayBeShown();

    Phase phase() const { return phase_; }
    // The backend the shell started, null when it started none or another server took its place.
    const std::shared_ptr<platform::ChildTask>& task() const { return task_; }
    // Whether the server shown is one that already answered, which the shell did not start.
    bool foundRunning() const { return foundRunning_; }
    // How often the backend the shell started was started again after it had ended.
    int restarts() const { return restarts_; }

  private:
    void start();
    void startAgain();
    void probe(std::function<void(bool)> completion);
    void waitUntilReady(int attempts);
    // probe(), made to report true only for this user's server; for any other holder the completion is
    // not called: refuse() says so instead.
    void probeOwnServer(std::function<void(bool)> completion);
    void refuse(const platform::PortHolder& holder);
    void refuseOtherUser(uid_t uid);
    // Everything told to the listener goes through these, so that a refusal worded late covers nothing
    // newer.
    void tell(const Status& status);
    void tellAnswers();
    void ended(const platform::ChildTask* task, platform::ChildExit how);
    bool listed() const { return children_.lists(task_); }

    const Config& config_;
    const std::optional<std::filesystem::path> resourceDir_;
    platform::Platform& platform_;
    AppLog& log_;
    Children& children_;
    BackendListener& listener_;
    std::shared_ptr<platform::ChildTask> task_;  // first in the children's list while the shell owns it
    Phase phase_ = Phase::Idle;
    bool answeredOnce_ = false;
    bool foundRunning_ = false;
    int restarts_ = 0;
    unsigned outcomes_ = 0;  // what the listener was told, and loads allowed, so far
    // Last, so that it goes first: nothing posted for this object runs once its destruction has begun.
    platform::TaskScope scope_;
};

}  // namespace halvik
