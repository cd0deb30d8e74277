// The platform layer: the small interfaces through which the hub and its parts reach the
// event loop, time, child processes, the loopback probe and the desktop. platform/gtk/ holds the one
// real implementation (GLib/GIO, GTK 3, WebKitGTK 4.1, libsoup 3); tests/ holds a recording fake with a
// virtual clock. Everything here is used on the main thread only.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/application.h"
#include "platform/desktop.h"
#include "platform/user_names.h"

namespace halvik::platform {

using Task = std::function<void()>;

// Monotonic time in seconds from an arbitrary origin, and a blocking sleep of the main thread. Every wait
// and deadline is measured with it: setting the system clock moves none of them.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual double now() = 0;
    virtual void sleep(double seconds) = 0;
};

// A repeating timer; destroying it or calling invalidate() stops it for good.
class Timer {
  public:
    virtual ~Timer() = default;
    virtual void invalidate() = 0;
};

// A handle that keeps a signal watch installed for as long as it lives.
class SignalWatch {
  public:
    virtual ~SignalWatch() = default;
};

// Work handed to the main loop: at once (after the current event), after a delay, or repeatedly.
class MainQueue {
  public:
    virtual ~MainQueue() = default;
    virtual void post(Task task) = 0;
    virtual void postAfter(double seconds, Task task) = 0;
    virtual std::unique_ptr<Timer> repeat(double intervalSeconds, Task tick) = 0;
    // Ignores SIGTERM's default action and calls `handler` on the main loop when it arrives.
    virtual std::unique_ptr<SignalWatch> onSigterm(Task handler) = 0;
};

// What a child process is started with. `outputFd` receives standard output and standard error; -1
// passes the shell's own on. Standard input is `inputFd`, /dev/null when -1.
struct ChildSpec {
    std::string executable;
    std::vector<std::string> arguments;
    std::string workingDirectory;
    std::vector<std::pair<std::string, std::string>> environment;  // the whole environment
    int outputFd = -1;
    int inputFd = -1;
    // Keeps `outputFd` open until the child has it; the task lets go of it once the child is started.
    std::shared_ptr<void> outputOwner{};
};

// How a child process ended: the status it exited with, or the signal that ended it.
struct ChildExit {
    bool bySignal = false;
    int code = 0;  // the exit status, or the signal's number
};

// A prepared child process. launch() starts it at most once, with SIGTERM at its default action.
class ChildTask {
  public:
    virtual ~ChildTask() = default;
    // False with a description naming the reason when the child cannot be started.
    virtual bool launch(std::string& error) = 0;
    virtual bool isRunning() = 0;
    virtual void terminate() = 0;  // SIGTERM, if running
    virtual void kill() = 0;       // SIGKILL, if running; the result is not looked at
    virtual pid_t processId() const = 0;
    // `ended` runs once, later, on the main loop, when the launched child has ended, however it ended
    // (signals from the shell included); never once this task is gone. A later call replaces it.
    virtual void onEnd(std::function<void(ChildExit)> ended) = 0;
};

class ProcessLauncher {
  public:
    virtual ~ProcessLauncher() = default;
    virtual std::shared_ptr<ChildTask> prepare(ChildSpec spec) = 0;
};

// One GET of `url`; `done` receives true for any HTTP response, false for any transport failure or
// when `timeoutSeconds` pass. `done` runs once, later, on the main loop.
class HttpProbe {
  public:
    virtual ~HttpProbe() = default;
    virtual void get(const std::string& url, double timeoutSeconds, std::function<void(bool)> done) = 0;
    // The same question answered on the spot, blocking the calling thread for at most `timeoutSeconds`:
    // for a look before the main loop runs.
    virtual bool answersNow(const std::string& url, double timeoutSeconds) = 0;
};

// Who holds a loopback port: the socket that takes TCP connections to 127.0.0.1:port, and its user.
struct PortHolder {
    enum class Kind {
        Found,    // `uid` holds the port
        None,     // nothing listens there
        Unknown,  // it cannot be told; `reason` says why
    };
    Kind kind = Kind::None;
    uid_t uid = 0;
    std::string reason{};
};

// Looks the holder of a port up now, synchronously (the kernel's socket tables: a quick read; no user
// name, which UserNames looks up without waiting).
class PortOwners {
  public:
    virtual ~PortOwners() = default;
    virtual PortHolder loopbackListener(int port) = 0;
};

// Everything the hub and its parts need from the outside world.
struct Platform {
    Application& application;
    Clock& clock;
    MainQueue& queue;
    ProcessLauncher& processes;
    HttpProbe& http;
    Desktop& desktop;
    PortOwners& ports;
    UserNames& users;
};

}  // namespace halvik::platform
