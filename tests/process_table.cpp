#include "tests/process_table.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace halvik::testing {

std::vector<std::string> openFds() {
    std::vector<std::string> fds;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
         it.increment(error)) {
        std::error_code unreadable;
        const auto target = std::filesystem::read_symlink(it->path(), unreadable);
        fds.push_back(it->path().filename().string() + " -> " + target.string());
    }
    return fds;
}

std::vector<ChildProcess> childrenOf(pid_t parent) {
    std::vector<ChildProcess> children;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream file(it->path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The command name may hold spaces and parentheses: the fields start after the last ')'.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) {
            continue;  // gone meanwhile
        }
        std::istringstream fields(stat.substr(close + 1));
        char state = '?';
        pid_t ppid = 0;
        if (fields >> state >> ppid && ppid == parent) {
            children.push_back({static_cast<pid_t>(std::stoi(name)), state});
        }
    }
    return children;
}

std::optional<Memory> memoryOf(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
    Memory memory;
    int found = 0;
    std::string line;
    while (std::getline(file, line)) {  // the first line names the range, the others "Name: N kB"
        std::istringstream fields(line);
        std::string name;
        long kb = 0;
        if (!(fields >> name >> kb)) {
            continue;
        }
        if (name == "Rss:") {
            memory.rssKb = kb;
            ++found;
        } else if (name == "Pss:") {
            memory.pssKb = kb;
            ++found;
        } else if (name == "Private_Clean:" || name == "Private_Dirty:") {
            memory.privateKb += kb;
        }
    }
    if (found < 2) {
        return std::nullopt;
    }
    return memory;
}

}  // namespace halvik::testing
