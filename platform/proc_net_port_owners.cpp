#include "platform/proc_net_port_owners.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/listener_table.h"

namespace halvik::platform {

namespace {

// The file's text, or the reason it cannot be read. (/proc files report a size of 0: read to the end.)
bool readTable(const std::filesystem::path& path, bool mayBeMissing, std::string& text, std::string& reason) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        const int error = errno;
        if (mayBeMissing && error == ENOENT) {
            return true;
        }
        reason = path.string() + ": " + std::strerror(error);
        return false;
    }
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad()) {
        reason = path.string() + ": read error";
        return false;
    }
    text = content.str();
    return true;
}

std::string userName(uid_t uid) {
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < 1 << 20) {
        buffer.resize(buffer.size() * 2);
    }
    return found != nullptr && found->pw_name != nullptr ? found->pw_name : "";
}

}  // namespace

PortHolder ProcNetPortOwners::loopbackListener(int port) {
    std::string tcp;
    std::string tcp6;
    std::string reason;
    if (!readTable(folder_ / "tcp", false, tcp, reason) || !readTable(folder_ / "tcp6", true, tcp6, reason)) {
        return {.kind = PortHolder::Kind::Unknown, .reason = reason};
    }
    PortHolder holder = loopbackListenerIn(tcp, tcp6, port);
    if (holder.kind == PortHolder::Kind::Found) {
        holder.user = userName(holder.uid);
    }
    return holder;
}

}  // namespace halvik::platform
