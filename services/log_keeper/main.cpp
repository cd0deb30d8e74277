// log-keeper LOG: started by the shell for each child, with the log's end of that child's output pipe
// as its standard input. While the shell lives it only waits, woken by nothing the child writes (the
// shell reads the pipe). It ends when the pipe's last writer has closed it; if the shell is gone first
// (its death sends this program SIGTERM, as it does the child), it carries what the child still writes
// into LOG, whole lines, kept within the log's limit, until the pipe ends.
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <string_view>

#include "services/log_writer.h"

namespace {

// Copies standard input into `log` until its end.
int carryInto(const std::filesystem::path& log) {
    halvik::LogWriter writer;
    writer.use(log, halvik::openForAppending(log));
    halvik::LineAssembler lines;
    const auto sink = [&](std::string_view whole) { writer.write(whole); };
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (got > 0) {
            lines.add(std::string_view(buffer.data(), static_cast<std::size_t>(got)), sink);
        } else if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            // The shell's end of the pipe does not wait; this one does.
            pollfd input{STDIN_FILENO, POLLIN, 0};
            ::poll(&input, 1, -1);
        } else {
            break;
        }
    }
    lines.finish(sink);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const std::filesystem::path log = argv[1];
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &term, nullptr);
    const int signals = ::signalfd(-1, &term, SFD_CLOEXEC);
    // The shell asks for SIGTERM at its death before the exec; asked again, in case it was not.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const pid_t shell = ::getppid();
    if (shell == 1 || signals < 0) {
        return carryInto(log);
    }
    for (;;) {
        // No events asked of the pipe: only its hang-up wakes this poll, never the child's writes.
        std::array<pollfd, 2> watched{pollfd{STDIN_FILENO, 0, 0}, pollfd{signals, POLLIN, 0}};
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            continue;
        }
        if (watched[1].revents != 0) {
            signalfd_siginfo info{};
            [[maybe_unused]] const ssize_t got = ::read(signals, &info, sizeof info);
        }
        if (::getppid() != shell) {
            return carryInto(log);
        }
        if (watched[0].revents != 0) {
            return 0;  // the pipe has ended with the shell still there: it reads the rest
        }
        // A SIGTERM from someone else, with the shell still there: nothing to do.
    }
}
