#include "platform/gtk/spawned_child.h"

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace halvik::platform {
namespace {

class SpawnedChild final : public ChildTask {
  public:
    explicit SpawnedChild(ChildSpec spec) : spec_(std::move(spec)) {}
    ~SpawnedChild() override {
        // Reap a child that has already ended. One still running (a proxy just sent SIGKILL, or one the
        // shutdown stops later) goes to GLib, which reaps it when it ends, so it never stays a zombie;
        // waiting for it here would block the main loop.
        if (isRunning()) {
            g_child_watch_add(
                pid_, [](GPid, gint, gpointer) {}, nullptr);
        }
    }

    bool launch(std::string& error) override;
    bool isRunning() override;
    void terminate() override { signal(SIGTERM); }
    void kill() override { signal(SIGKILL); }
    pid_t processId() const override { return pid_; }

  private:
    // What a failed posix_spawn with this result says to the user.
    std::string failureText(int result) const;
    void signal(int number) {
        if (isRunning()) {
            ::kill(pid_, number);
        }
    }

    ChildSpec spec_;
    pid_t pid_ = 0;
    bool launched_ = false;
    bool exited_ = false;
};

struct SpawnSetup {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

bool SpawnedChild::launch(std::string& error) {
    if (launched_) {
        error = "the process was already started";
        return false;
    }
    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (spec_.outputFd >= 0) {
        posix_spawn_file_actions_adddup2(&setup.actions, spec_.outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&setup.actions, spec_.outputFd, STDERR_FILENO);
    }
    // Nothing else of the shell's (sockets, the display connection) leaks into the child.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
    if (!spec_.workingDirectory.empty()) {
        posix_spawn_file_actions_addchdir_np(&setup.actions, spec_.workingDirectory.c_str());
    }

    // The shell ignores or handles SIGTERM itself; its children must die of it. SIGPIPE likewise, which
    // GLib-based programs often ignore.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigset_t noMask;
    sigemptyset(&noMask);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setsigmask(&setup.attributes, &noMask);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> argvText;
    argvText.push_back(spec_.executable);
    argvText.insert(argvText.end(), spec_.arguments.begin(), spec_.arguments.end());
    std::vector<char*> argv;
    for (auto& a : argvText) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    std::vector<std::string> envText;
    for (const auto& [name, value] : spec_.environment) {
        envText.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (auto& e : envText) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    launched_ = true;
    const int result = posix_spawn(&pid_, spec_.executable.c_str(), &setup.actions, &setup.attributes,
                                   argv.data(), envp.data());
    if (result != 0) {
        pid_ = 0;
        exited_ = true;
        error = failureText(result);
        return false;
    }
    return true;
}

std::string SpawnedChild::failureText(int result) const {
    const std::string reason = std::strerror(result);
    if (result == ENOENT) {
        // The child enters the working directory before it runs the program, so a missing one is
        // reported first. With both present, what is missing is the interpreter the program names.
        struct stat info {};
        if (!spec_.workingDirectory.empty() && ::stat(spec_.workingDirectory.c_str(), &info) != 0 &&
            errno == ENOENT) {
            return "working directory “" + spec_.workingDirectory + "”: " + reason;
        }
        if (::access(spec_.executable.c_str(), X_OK) == 0) {
            return "“" + spec_.executable + "”: its interpreter was not found (" + reason + ")";
        }
    }
    return "“" + spec_.executable + "”: " + reason;
}

bool SpawnedChild::isRunning() {
    if (!launched_ || exited_) {
        return false;
    }
    int status = 0;
    pid_t result = 0;
    do {
        result = ::waitpid(pid_, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0) {
        return true;
    }
    // Ended (result == pid) or no longer ours to wait for (ECHILD): either way it runs no more.
    exited_ = true;
    return false;
}

}  // namespace

std::shared_ptr<ChildTask> SpawningLauncher::prepare(ChildSpec spec) {
    return std::make_shared<SpawnedChild>(std::move(spec));
}

}  // namespace halvik::platform
