// What /proc says about this process: its open descriptors and its child processes. Used by the tunnel
// restart test and the stability benchmarks to see that nothing piles up. Any thread.
#pragma once

#include <sys/types.h>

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

}  // namespace halvik::testing
