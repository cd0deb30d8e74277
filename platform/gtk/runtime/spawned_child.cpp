#include "platform/gtk/runtime/spawned_child.h"

#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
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
        errorFd = spec.outputFd;
        inputFd = spec.inputFd;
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
    // Standard output and error become these (left as the shell's when -1). Above the standard streams.
    int outputFd = -1;
    int errorFd = -1;
    int inputFd = -1;  // /dev/null when -1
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

    if ((plan.outputFd >= 0 && !redirect(plan.outputFd, STDOUT_FILENO)) ||
        (plan.errorFd >= 0 && !redirect(plan.errorFd, STDERR_FILENO))) {
        fail(reportFd, Step::setup);
    }
    const int input = plan.inputFd >= 0 ? plan.inputFd : ::open("/dev/null", O_RDONLY);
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

std::string quoted(const std::string& executable) {
    return "“" + executable + "”";
}

// `fd` moved above the standard streams, close-on-exec: the child replaces those before it is done
// with it. Invalid, with errno set, when it cannot be moved.
UniqueFd aboveStandardStreams(UniqueFd fd) {
    if (!fd.valid() || fd.get() > STDERR_FILENO) {
        return fd;
    }
    UniqueFd moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
    const int error = errno;
    fd.reset();
    errno = error;
    return moved;
}

// What a child of `spec` that failed at `failure` says to the user.
std::string failureText(const ChildSpec& spec, const ChildFailure& failure) {
    const std::string reason = std::strerror(failure.error);
    if (failure.step == Step::workingDirectory) {
        return "working directory “" + spec.workingDirectory + "”: " + reason;
    }
    // The kernel says ENOENT for a missing interpreter too: the program itself is there.
    if (failure.step == Step::exec && failure.error == ENOENT &&
        ::access(spec.executable.c_str(), X_OK) == 0) {
        return quoted(spec.executable) + ": its interpreter was not found (" + reason + ")";
    }
    return quoted(spec.executable) + ": " + reason;
}

// Forks and execs `plan` (made from `spec`): the child's process id, or -1 with `error` naming why the
// program could not run (a child that failed before its exec has been reaped then).
pid_t startChild(const ChildSpec& spec, const ExecPlan& plan, std::string& error) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error = quoted(spec.executable) + ": " + std::strerror(errno);
        return -1;
    }
    const UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd = aboveStandardStreams(UniqueFd(ends[1]));
    if (!writeEnd.valid()) {
        error = quoted(spec.executable) + ": " + std::strerror(errno);
        return -1;
    }

    // No handler of the shell's may run in the child before it has reset them: block everything across
    // the fork.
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
    writeEnd.reset();  // the child's copy is the one that tells
    if (pid < 0) {
        error = quoted(spec.executable) + ": " + std::strerror(forkError);
        return -1;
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
        error = failureText(spec, failure);
        return -1;
    }
    return pid;
}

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
    // The shell forks from its main thread, the one whose end the death signal follows.
    const pid_t pid = startChild(spec_, ExecPlan(spec_), error);
    spec_.outputOwner.reset();  // the child has its own copy now
    if (pid < 0) {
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

// --- A bounded run, on the caller's thread. ---

constexpr std::size_t kErrorOutputKept = 4096;

// A pipe whose write end is for the child: above the standard streams, both ends close-on-exec.
bool childPipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    readEnd = UniqueFd(ends[0]);
    writeEnd = aboveStandardStreams(UniqueFd(ends[1]));
    return writeEnd.valid();
}

// Reads what `fd` has now without waiting; false once it is at its end (or broken).
bool readAvailable(int fd, const std::function<void(const char*, std::size_t)>& got) {
    std::array<char, 1024> buffer{};
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            got(buffer.data(), static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n < 0 && errno == EAGAIN;
    }
}

void waitForExit(pid_t pid, int& status) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::shared_ptr<ChildTask> SpawningLauncher::prepare(ChildSpec spec) {
    return std::make_shared<SpawnedChild>(std::move(spec));
}

BoundedRunResult runBounded(const BoundedRun& run) {
    BoundedRunResult result;
    const std::string& program = run.child.executable;
    UniqueFd errorRead;
    UniqueFd errorWrite;
    UniqueFd outputRead;
    UniqueFd outputWrite;
    if (!childPipe(errorRead, errorWrite) || (run.readyBytes > 0 && !childPipe(outputRead, outputWrite))) {
        result.error = quoted(program) + ": " + std::strerror(errno);
        return result;
    }
    if (run.readyBytes == 0 && run.child.outputFd < 0) {
        outputWrite = aboveStandardStreams(UniqueFd(::open("/dev/null", O_WRONLY | O_CLOEXEC)));
    }
    ExecPlan plan(run.child);
    plan.outputFd = outputWrite.valid() ? outputWrite.get() : run.child.outputFd;
    plan.errorFd = errorWrite.get();
    const pid_t pid = startChild(run.child, plan, result.error);
    errorWrite.reset();
    outputWrite.reset();
    if (pid < 0) {
        return result;
    }
    for (const auto& fd : {errorRead.get(), outputRead.get()}) {
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, O_NONBLOCK);
        }
    }
    // Its end wakes the wait below; without pidfd (kernels before 5.3) the wait looks every 10 ms. (The
    // call, not glibc 2.36's wrapper, whose header leaves it without C linkage.)
    const UniqueFd exitWatch(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

    auto keepErrorOutput = [&](const char* data, std::size_t size) {
        result.errorOutput.append(data, std::min(size, kErrorOutputKept - result.errorOutput.size()));
    };
    auto countReadyBytes = [&](const char*, std::size_t size) { result.readyBytesSeen += size; };

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(run.limitSeconds);
    int status = 0;
    result.end = BoundedRunResult::End::TimedOut;
    for (;;) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            result.end = BoundedRunResult::End::Exited;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        std::vector<pollfd> watched;
        for (const int fd : {errorRead.get(), outputRead.get(), exitWatch.get(), run.cancelFd}) {
            if (fd >= 0) {
                watched.push_back({fd, POLLIN, 0});
            }
        }
        const int timeout =
            static_cast<int>(exitWatch.valid() ? left.count() : std::min<long>(left.count(), 10));
        if (::poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR) {
            break;
        }
        for (const pollfd& entry : watched) {
            if (entry.revents == 0) {
                continue;
            }
            if (entry.fd == run.cancelFd) {
                result.end = BoundedRunResult::End::Cancelled;
            } else if (entry.fd == errorRead.get() && !readAvailable(entry.fd, keepErrorOutput)) {
                errorRead.reset();
            } else if (entry.fd == outputRead.get() && (!readAvailable(entry.fd, countReadyBytes) ||
                                                        result.readyBytesSeen >= run.readyBytes)) {
                // Closed once it has said it is ready: the hang-up it waits for to end.
                outputRead.reset();
            }
        }
        if (result.end == BoundedRunResult::End::Cancelled) {
            break;
        }
    }
    if (result.end != BoundedRunResult::End::Exited) {
        // Whatever it started under its own namespaces dies with it (bwrap --die-with-parent).
        ::kill(pid, SIGKILL);
        waitForExit(pid, status);
        return result;
    }
    // What it wrote before its end; a descendant that still holds the pipe is not waited for.
    if (errorRead.valid()) {
        readAvailable(errorRead.get(), keepErrorOutput);
    }
    if (outputRead.valid()) {
        readAvailable(outputRead.get(), countReadyBytes);
    }
    result.exit = exitFrom(status);
    return result;
}

}  // namespace halvik::platform
