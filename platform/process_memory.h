// The memory and family of processes as the kernel shows them in /proc (or a folder laid out like it, for
// tests): resident memory from each process's status file, and the processes below one by their command
// name, at any depth (bubblewrap may stand between the shell and WebKit's processes). Read at each call;
// any thread, no state.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/runtime_report.h"

namespace halvik::platform {

// The VmRSS of a /proc/PID/status text in KiB; none when it has no such line (a kernel thread, a zombie).
std::optional<std::uint64_t> residentKibIn(std::string_view statusText);

// The parent and command name (the kernel's, at most 15 bytes) of a /proc/PID/stat text; none when it
// cannot be read as one.
struct StatLine {
    pid_t parent = 0;
    std::string_view command;
};
std::optional<StatLine> statLineIn(std::string_view statText);

// `pid` with its resident memory, none when its status cannot be read.
ProcessMemory memoryOfProcess(pid_t pid, const std::filesystem::path& proc = "/proc");

// The processes below `root` whose command name is `command`, in the order of their ids, with their memory.
std::vector<ProcessMemory> descendantsNamed(pid_t root, std::string_view command,
                                            const std::filesystem::path& proc = "/proc");

}  // namespace halvik::platform
