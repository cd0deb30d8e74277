#include "platform/process_memory.h"

#include <charconv>
#include <map>
#include <string>
#include <system_error>

#include "common/file_contents.h"

namespace halvik::platform {
namespace {

std::optional<pid_t> processIdNamed(const std::string& name) {
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size() || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

}  // namespace

std::optional<std::uint64_t> residentKibIn(std::string_view statusText) {
    constexpr std::string_view kKey = "VmRSS:";
    std::size_t at = 0;
    while (at < statusText.size()) {
        const std::size_t lineEnd = std::min(statusText.find('\n', at), statusText.size());
        const std::string_view line = statusText.substr(at, lineEnd - at);
        at = lineEnd + 1;
        if (!line.starts_with(kKey)) {
            continue;
        }
        std::string_view value = line.substr(kKey.size());
        value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
        std::uint64_t kib = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), kib);
        if (error != std::errc() || std::string_view(end, value.data() + value.size()) != " kB") {
            return std::nullopt;
        }
        return kib;
    }
    return std::nullopt;
}

std::optional<StatLine> statLineIn(std::string_view statText) {
    // "PID (COMMAND) STATE PPID ...": the command may hold spaces and parentheses, so it ends at the last
    // ")".
    const std::size_t open = statText.find(" (");
    const std::size_t close = statText.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open + 2) {
        return std::nullopt;
    }
    std::string_view rest = statText.substr(close + 1);  // " STATE PPID ..."
    if (rest.size() < 4 || rest[0] != ' ' || rest[2] != ' ') {
        return std::nullopt;
    }
    rest.remove_prefix(3);
    pid_t parent = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), parent);
    if (error != std::errc() || end == rest.data()) {
        return std::nullopt;
    }
    return StatLine{parent, statText.substr(open + 2, close - open - 2)};
}

ProcessMemory memoryOfProcess(pid_t pid, const std::filesystem::path& proc) {
    const auto status = fileContents(proc / std::to_string(pid) / "status");
    return {pid, status ? residentKibIn(*status) : std::nullopt};
}

std::vector<ProcessMemory> descendantsNamed(pid_t root, std::string_view command,
                                            const std::filesystem::path& proc) {
    std::map<pid_t, pid_t> parents;
    std::vector<pid_t> named;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(proc, error), end; !error && entry != end;
         entry.increment(error)) {
        const auto pid = processIdNamed(entry->path().filename().string());
        if (!pid) {
            continue;
        }
        const auto text = fileContents(entry->path() / "stat");
        const auto stat = text ? statLineIn(*text) : std::nullopt;
        if (!stat) {
            continue;  // gone meanwhile
        }
        parents[*pid] = stat->parent;
        if (stat->command == command) {
            named.push_back(*pid);
        }
    }
    std::vector<ProcessMemory> found;
    for (const pid_t pid : named) {
        // Bounded by the table's size, so that a loop in a table read while it changed cannot hang.
        pid_t up = pid;
        for (std::size_t steps = 0; steps <= parents.size() && up > 1 && up != root; ++steps) {
            const auto parent = parents.find(up);
            up = parent == parents.end() ? 0 : parent->second;
        }
        if (up == root && pid != root) {
            found.push_back(memoryOfProcess(pid, proc));
        }
    }
    return found;
}

}  // namespace halvik::platform
