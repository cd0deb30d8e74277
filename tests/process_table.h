// What /proc says about a process: open descriptors, child processes, memory. Used by the tunnel restart
// test and the stability benchmarks (bench/) to see that nothing piles up. Any thread.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace halvik::testing {

struct ChildProcess {
    pid_t pid = 0;
    char state = '?';  // the state letter of /proc/PID/stat: 'Z' for a zombie
};

// The entries of /proc/self/fd as "N -> target", the directory's own descriptor among them.
std::vector<std::string> openFds();

// The processes whose parent is `parent`, read from /proc.
std::vector<ChildProcess> childrenOf(pid_t parent);

// Resident and proportional set size of `pid` and its private pages (/proc/PID/smaps_rollup), in KiB;
// none once it is gone. Private pages are the process's own: other processes mapping the same libraries
// move its PSS, not them.
struct Memory {
    long rssKb = 0;
    long pssKb = 0;
    long privateKb = 0;
};
std::optional<Memory> memoryOf(pid_t pid);

}  // namespace halvik::testing
