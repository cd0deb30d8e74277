// log-keeper LOG: started by the shell for each child, with the log's end of that child's output pipe
// as its standard input. While the shell lives it only waits, woken by nothing the child writes (the
// shell reads the pipe). It ends when the pipe's last writer has closed it and the shell has taken what
// was left; if the shell is gone first (a crash, SIGKILL: the child gets SIGTERM then, and may take its
// time over its last lines), it carries what is still written into LOG, whole lines, kept within the
// log's limit, until the pipe ends.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <string_view>

#include "platform/unique_fd.h"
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

int unread() {
    int bytes = 0;
    return ::ioctl(STDIN_FILENO, FIONREAD, &bytes) == 0 ? bytes : 0;
}

bool gone(int shell) {
    pollfd ended{shell, POLLIN, 0};
    return ::poll(&ended, 1, 0) > 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const std::filesystem::path log = argv[1];
    // The shell's death sends SIGTERM (asked for before the exec): this program outlives it on purpose.
    ::signal(SIGTERM, SIG_IGN);
    const pid_t parent = ::getppid();
    // Readable once every thread of the shell has ended: its death sends the SIGTERM while other threads
    // of it may still be there (and getppid() still names it).
    const halvik::UniqueFd shell(static_cast<int>(::syscall(SYS_pidfd_open, parent, 0)));
    if (parent == 1) {
        return carryInto(log);  // gone already
    }
    if (!shell.valid()) {
        return 0;  // no way to tell its end without reading beside it (kernels before 5.3)
    }
    for (;;) {
        // No events asked of the pipe: only its hang-up wakes this poll, never the child's writes.
        std::array<pollfd, 2> watched{pollfd{STDIN_FILENO, 0, 0}, pollfd{shell.get(), POLLIN, 0}};
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            continue;
        }
        if (watched[1].revents != 0) {
            return carryInto(log);
        }
        if (watched[0].revents != 0) {
            // The child is done. What it left in the pipe is the shell's to take, unless the shell is
            // going too: then it is this program's (bounded: 5 s for the one or the other).
            for (int i = 0; i < 100 && unread() > 0; ++i) {
                if (gone(shell.get())) {
                    return carryInto(log);
                }
                pollfd ended{shell.get(), POLLIN, 0};
                ::poll(&ended, 1, 50);
            }
            return 0;
        }
    }
}
