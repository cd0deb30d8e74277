#include "platform/gtk/web/sandbox_trial.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/files.h"
#include "platform/gtk/runtime/spawned_child.h"
#include "platform/gtk/web/sandbox_fallback.h"
#include "platform/unique_fd.h"

namespace halvik::platform {
namespace {

constexpr const char* kMemoryName = "sandbox-trial";
constexpr std::size_t kMemoryLimit = 4096;
// Changes whenever the trial itself changes, so that an older program's memory does not count.
constexpr const char* kTrialVersion = "trial 2: bubblewrap, then xdg-dbus-proxy under it";

// The first line of `text`, trimmed; what a failing program says first is usually the reason.
std::string firstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

std::string seconds(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// Why the trial run of `argv` did not pass, none when it did. `what` names the program in the reason.
std::optional<std::string> trialRun(const std::vector<std::string>& argv, const std::string& what,
                                    std::size_t readyBytes, const SandboxTools& tools, int cancelFd) {
    BoundedRun run;
    run.child.executable = argv.front();
    run.child.arguments.assign(argv.begin() + 1, argv.end());
    // The trial needs nothing of the user's environment, and inherits none of its surprises.
    run.child.environment = {{"PATH", "/usr/bin:/bin"}};
    run.limitSeconds = tools.trialLimitSeconds;
    run.readyBytes = readyBytes;
    run.cancelFd = cancelFd;
    const BoundedRunResult done = runBounded(run);
    using End = BoundedRunResult::End;
    switch (done.end) {
        case End::NotStarted:
            return "cannot run " + done.error;
        case End::TimedOut:
            return "a trial run of " + what + " did not end within " + seconds(tools.trialLimitSeconds) +
                   " s";
        case End::Cancelled:
            return "the trial run of " + what + " was given up";
        case End::Exited:
            break;
    }
    if (!done.exit.bySignal && done.exit.code == 0) {
        if (done.readyBytesSeen >= readyBytes) {
            return std::nullopt;
        }
        return "a trial run of " + what + " ended without getting ready";
    }
    std::string reason = "a trial run of " + what + " failed (" +
                         (done.exit.bySignal ? "signal " : "status ") + std::to_string(done.exit.code) + ")";
    if (const std::string said = firstLine(done.errorOutput); !said.empty()) {
        reason += ": " + said;
    }
    return reason;
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

std::string link(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::read_symlink(path, error).string();
}

// The tool as it is on disk: a replaced or rebound program is another one.
std::string identity(const std::filesystem::path& tool) {
    struct stat info {};
    if (::stat(tool.c_str(), &info) != 0) {
        return tool.string() + " missing";
    }
    std::ostringstream text;
    text << tool.string() << " " << info.st_dev << ":" << info.st_ino << " " << info.st_size << " "
         << info.st_mtim.tv_sec << "." << info.st_mtim.tv_nsec << " " << std::oct << info.st_mode;
    return text.str();
}

std::filesystem::path memoryFile(const SandboxTools& tools) {
    return tools.memoryFolder / kMemoryName;
}

bool remembered(const SandboxTools& tools, const std::string& key) {
    if (tools.memoryFolder.empty() || key.empty() || !isPrivateFolder(tools.memoryFolder)) {
        return false;
    }
    const UniqueFd file(::open(memoryFile(tools).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    std::string text(kMemoryLimit, '\0');
    const ssize_t n = file.valid() ? ::read(file.get(), text.data(), text.size()) : -1;
    return n > 0 && std::string_view(text.data(), static_cast<std::size_t>(n)) == key;
}

// Best effort: a trial next time is all that a failure here costs.
void remember(const SandboxTools& tools, const std::string& key) {
    std::error_code error;
    // The runtime folder is the session's to make: without it, nothing is remembered.
    if (tools.memoryFolder.empty() || key.empty() || key.size() > kMemoryLimit ||
        !std::filesystem::is_directory(tools.memoryFolder.parent_path(), error) ||
        createPrivateFolders(tools.memoryFolder) || !isPrivateFolder(tools.memoryFolder)) {
        return;
    }
    std::string temporary = (tools.memoryFolder / (std::string(kMemoryName) + ".XXXXXX")).string();
    const UniqueFd file(::mkostemp(temporary.data(), O_CLOEXEC));  // 0600
    if (!file.valid()) {
        return;
    }
    if (::write(file.get(), key.data(), key.size()) != static_cast<ssize_t>(key.size()) ||
        ::rename(temporary.c_str(), memoryFile(tools).c_str()) != 0) {
        ::unlink(temporary.c_str());
    }
}

}  // namespace

SandboxTools defaultSandboxTools() {
    SandboxTools tools;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
        tools.memoryFolder = std::filesystem::path(runtime) / "halvik-crm";
    }
    tools.refused = takeSandboxFallbackReason();
    return tools;
}

std::string sandboxTrialKey(const SandboxTools& tools) {
    const std::string boot = fileText("/proc/sys/kernel/random/boot_id");
    if (boot.empty()) {
        return {};
    }
    std::ostringstream key;
    key << kTrialVersion << "\n"
        << "boot " << boot << "\n"
        << "user " << ::geteuid() << "\n"
        << "namespaces " << link("/proc/self/ns/mnt") << " " << link("/proc/self/ns/user") << "\n"
        << "bubblewrap " << identity(tools.bubblewrap) << "\n"
        << "proxy " << identity(tools.dbusProxy) << "\n";
    for (const char* setting :
         {"/proc/sys/user/max_user_namespaces", "/proc/sys/kernel/unprivileged_userns_clone",
          "/proc/sys/kernel/apparmor_restrict_unprivileged_userns"}) {
        key << setting << " " << fileText(setting) << "\n";
    }
    return key.str();
}

void forgetSandboxPass(const SandboxTools& tools) {
    if (!tools.memoryFolder.empty()) {
        ::unlink(memoryFile(tools).c_str());
    }
}

std::optional<std::string> sandboxUnavailable(const SandboxTools& tools, int cancelFd) {
    if (tools.refused) {
        return tools.refused;
    }
    for (const auto& tool : {tools.bubblewrap, tools.dbusProxy}) {
        if (!isExecutableFile(tool)) {
            return tool.string() + " is missing (install bubblewrap and xdg-dbus-proxy)";
        }
    }
    const std::string key = sandboxTrialKey(tools);
    if (remembered(tools, key)) {
        return std::nullopt;
    }
    // The namespaces the web process is given, on a read-only view of this system.
    const std::vector<std::string> sandbox = {tools.bubblewrap.string(),
                                              "--unshare-all",
                                              "--die-with-parent",
                                              "--ro-bind",
                                              "/",
                                              "/",
                                              "--proc",
                                              "/proc",
                                              "--dev",
                                              "/dev"};
    std::vector<std::string> bare = sandbox;
    bare.push_back("true");
    if (auto why = trialRun(bare, tools.bubblewrap.string(), 0, tools, cancelFd)) {
        return why;
    }
    // The proxy listens on a socket in a folder of the sandbox's own (the proxy itself is bound back in,
    // should it lie there), says it is ready on its standard output and stops once that is closed. It
    // only connects to the bus for a client, so no bus is needed.
    const std::string proxy = tools.dbusProxy.string();
    std::vector<std::string> proxied = sandbox;
    proxied.insert(proxied.end(), {"--tmpfs", "/tmp", "--ro-bind", proxy, proxy, proxy, "--fd=1",
                                   "unix:path=/nonexistent/bus", "/tmp/bus"});
    if (auto why = trialRun(proxied, proxy + " under " + tools.bubblewrap.string(), 1, tools, cancelFd)) {
        return why;
    }
    remember(tools, key);
    return std::nullopt;
}

}  // namespace halvik::platform
