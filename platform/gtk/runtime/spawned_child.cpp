#include "platform/gtk/runtime/spawned_child.h"

#include <fcntl.h>
#include <glib.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gtk/runtime/glib_handles.h"
#include "platform/unique_fd.h"

namespace halvik::platform {
namespace {

// The step before the new program runs that failed in the child, reported with its errno through a
// pipe that closes on a successful exec.
enum class Step : int { setup, workingDirectory, exec };
struct ChildFailure {
    Step step = Step::setup;
    int error = 0;
};

// Everything the child needs, made before fork: between fork and exec only async-signal-safe calls run.
struct ExecPlan {
    explicit ExecPlan(const ChildSpec& spec) : argvText{spec.executable} {
        argvText.insert(argvText.end(), spec.arguments.begin(), spec.arguments.end());
        for (const auto& [name, value] : spec.environment) {
            envText.push_back(name + "=" + value);
        }
        for (auto& a : argvText) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        for (auto& e : envText) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        executable = spec.executable.c_str();
        directory = spec.workingDirectory.empty() ? nullptr : spec.workingDirectory.c_str();
        outputFd = spec.outputFd;
        rlimit files{};
        openMax = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                      ? static_cast<int>(std::min<rlim_t>(files.rlim_cur, 1 << 20))
                      : 1 << 16;
    }

    std::vector<std::string> argvText;
    std::vector<std::string> envText;
    std::vector<char*> argv;
    std::vector<char*> envp;
    const char* executable = nullptr;
    const char* directory = nullptr;
    int outputFd = -1;
    int openMax = 0;
    pid_t parent = ::getpid();
};

// --- In the child, between fork and exec: async-signal-safe calls only. ---

[[noreturn]] void fail(int reportFd, Step step) noexcept {
    const ChildFailure failure{step, errno};
    [[maybe_unused]] const ssize_t written = ::write(reportFd, &failure, sizeof failure);
    ::_exit(127);
}

void closeRange(unsigned low, unsigned high, int openMax) noexcept {
    if (low > high || ::close_range(low, high, 0) == 0) {
        return;
    }
    // Kernels before 5.9 have no close_range.
    for (unsigned fd = low; fd <= high && fd < static_cast<unsigned>(openMax); ++fd) {
        ::close(static_cast<int>(fd));
    }
}

// `from` becomes `to`, inheritable.
bool redirect(int from, int to) noexcept {
    if (from == to) {
        return ::fcntl(to, F_SETFD, 0) == 0;
    }
    return ::dup2(from, to) == to;
}

[[noreturn]] void becomeChild(const ExecPlan& plan, int reportFd) noexcept {
    // Die of SIGTERM when the shell dies without stopping this child. The request only holds from here
    // on: a shell already gone has left the child to another parent, and it must not run unsupervised.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != plan.parent) {
        ::_exit(127);
    }

    // The shell ignores or handles SIGTERM itself; its children must die of it. SIGPIPE and SIGINT
    // likewise. No handler of the shell's may run here either, so every handled signal goes back to its
    // default; other ignored ones stay ignored, as exec would leave them. Signals are still all blocked.
    for (int number = 1; number < NSIG; ++number) {
        struct sigaction current {};
        if (number == SIGKILL || number == SIGSTOP || ::sigaction(number, nullptr, &current) != 0) {
            continue;
        }
        const bool mustDefault = number == SIGTERM || number == SIGPIPE || number == SIGINT;
        if (mustDefault || (current.sa_handler != SIG_IGN && current.sa_handler != SIG_DFL)) {
            struct sigaction reset {};
            reset.sa_handler = SIG_DFL;
            ::sigaction(number, &reset, nullptr);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, nullptr);

    if (plan.outputFd >= 0 &&
        (!redirect(plan.outputFd, STDOUT_FILENO) || !redirect(plan.outputFd, STDERR_FILENO))) {
        fail(reportFd, Step::setup);
    }
    const int input = ::open("/dev/null", O_RDONLY);
    if (input < 0 || !redirect(input, STDIN_FILENO)) {
        fail(reportFd, Step::setup);
    }
    // Nothing else of the shell's (sockets, the display connection) reaches the child; the report pipe
    // closes itself at exec.
    const auto report = static_cast<unsigned>(reportFd);
    closeRange(STDERR_FILENO + 1, report - 1, plan.openMax);
    closeRange(report + 1, ~0U, plan.openMax);

    if (plan.directory != nullptr && ::chdir(plan.directory) != 0) {
        fail(reportFd, Step::workingDirectory);
    }
    ::execve(plan.executable, plan.argv.data(), plan.envp.data());
    fail(reportFd, Step::exec);
}

// --- In the shell. ---

// Whom the child watch tells of the end: the task's listener while the task lives. The watch holds it
// too, so it outlives a task dropped before its child has ended.
struct EndListener {
    std::function<void(ChildExit)> ended;
};
using SharedListener = std::shared_ptr<EndListener>;

ChildExit exitFrom(int status) {
    if (WIFSIGNALED(status)) {
        return {.bySignal = true, .code = WTERMSIG(status)};
    }
    return {.bySignal = false, .code = WIFEXITED(status) ? WEXITSTATUS(status) : status};
}

// The children the watch has not reaped yet. At the program's end, those that have ended are reaped
// here: the loop that would reap them runs no more, and in a container the adopting init may never reap.
std::vector<pid_t>& unreaped() {
    static std::vector<pid_t> children;
    return children;
}

void reapEndedChildren() {
    for (const pid_t pid : unreaped()) {
        ::waitpid(pid, nullptr, WNOHANG);
    }
}

void watchUntilReaped(pid_t pid) {
    static const bool registered = [] {
        unreaped();  // made before the handler is registered, so it outlives the handler's run
        return std::atexit(reapEndedChildren) == 0;
    }();
    (void)registered;
    unreaped().push_back(pid);
}

void childEnded(GPid pid, gint status, gpointer data) {
    std::erase(unreaped(), pid);
    // A copy: the call may drop the task, and with it the listener's own function.
    const auto ended = (*static_cast<SharedListener*>(data))->ended;
    if (ended) {
        runGuarded("child end", [&] { ended(exitFrom(status)); });
    }
}

void releaseListener(gpointer data) {
    delete static_cast<SharedListener*>(data);
}

class SpawnedChild final : public ChildTask {
  public:
    explicit SpawnedChild(ChildSpec spec) : spec_(std::move(spec)) {}
    // The child watch stays: it reaps a child still running when it ends, so it never stays a zombie.
    ~SpawnedChild() override { listener_->ended = nullptr; }

    bool launch(std::string& error) override;
    bool isRunning() override;
    void terminate() override { signal(SIGTERM); }
    void kill() override { signal(SIGKILL); }
    pid_t processId() const override { return pid_; }
    void onEnd(std::function<void(ChildExit)> ended) override { listener_->ended = std::move(ended); }

  private:
    // What a child that failed at `failure` says to the user.
    std::string failureText(const ChildFailure& failure) const;
    void signal(int number) {
        if (isRunning()) {
            ::kill(pid_, number);
        }
    }

    ChildSpec spec_;
    SharedListener listener_ = std::make_shared<EndListener>();
    pid_t pid_ = 0;
    bool launched_ = false;
    bool exited_ = false;
};

bool SpawnedChild::launch(std::string& error) {
    if (launched_) {
        error = "the process was already started";
        return false;
    }
    launched_ = true;
    exited_ = true;  // until a child runs
    const ExecPlan plan(spec_);

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error = "“" + spec_.executable + "”: " + std::strerror(errno);
        return false;
    }
    const UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    if (writeEnd.get() <= STDERR_FILENO) {
        // Above the standard streams, which the child replaces before it is done with the pipe.
        const int moved = ::fcntl(writeEnd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        const int moveError = errno;
        writeEnd = UniqueFd(moved);
        if (!writeEnd.valid()) {
            error = "“" + spec_.executable + "”: " + std::strerror(moveError);
            return false;
        }
    }

    // No handler of the shell's may run in the child before it has reset them: block everything across
    // the fork. The shell forks from its main thread, the one whose end the death signal follows.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::fork();
    if (pid == 0) {
        becomeChild(plan, writeEnd.get());
    }
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    writeEnd.reset();
    if (pid < 0) {
        error = "“" + spec_.executable + "”: " + std::strerror(forkError);
        return false;
    }

    // End of file: the exec went through. A report: the child has ended, and is reaped here.
    ChildFailure failure{};
    ssize_t got = 0;
    do {
        got = ::read(readEnd.get(), &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof failure)) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        error = failureText(failure);
        return false;
    }
    pid_ = pid;
    exited_ = false;
    // GLib's child watch is the one place that reaps the child (isRunning() only looks), so the end's
    // status reaches the listener and no waitpid races another.
    watchUntilReaped(pid);
    g_child_watch_add_full(G_PRIORITY_DEFAULT, pid, childEnded, new SharedListener(listener_),
                           releaseListener);
    return true;
}

std::string SpawnedChild::failureText(const ChildFailure& failure) const {
    const std::string reason = std::strerror(failure.error);
    if (failure.step == Step::workingDirectory) {
        return "working directory “" + spec_.workingDirectory + "”: " + reason;
    }
    // The kernel says ENOENT for a missing interpreter too: the program itself is there.
    if (failure.step == Step::exec && failure.error == ENOENT &&
        ::access(spec_.executable.c_str(), X_OK) == 0) {
        return "“" + spec_.executable + "”: its interpreter was not found (" + reason + ")";
    }
    return "“" + spec_.executable + "”: " + reason;
}

bool SpawnedChild::isRunning() {
    if (!launched_ || exited_) {
        return false;
    }
    // Looked at without reaping (WNOWAIT): the child watch reaps. It answers while the main loop is
    // blocked too.
    siginfo_t info{};
    int result = 0;
    do {
        result = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (result < 0 && errno == EINTR);
    if (result == 0 && info.si_pid == 0) {
        return true;
    }
    // Ended (a zombie now) or already reaped by the watch (ECHILD): either way it runs no more.
    exited_ = true;
    return false;
}

}  // namespace

std::shared_ptr<ChildTask> SpawningLauncher::prepare(ChildSpec spec) {
    return std::make_shared<SpawnedChild>(std::move(spec));
}

}  // namespace halvik::platform
