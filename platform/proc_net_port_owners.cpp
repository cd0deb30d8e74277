#include "platform/proc_net_port_owners.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/glib_ptr.h"
#include "platform/listener_table.h"

namespace halvik::platform {

namespace {

// The file's text, or the reason it cannot be read (GLib reads to the end: /proc files report size 0).
bool readTable(const std::filesystem::path& path, bool mayBeMissing, std::string& text, std::string& reason) {
    gchar* raw = nullptr;
    gsize length = 0;
    GError* rawError = nullptr;
    const bool read = g_file_get_contents(path.c_str(), &raw, &length, &rawError);
    const GCharPtr contents(raw);
    const GErrorPtr error(rawError);
    if (read) {
        text.assign(contents.get(), length);
        return true;
    }
    if (mayBeMissing && g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT)) {
        return true;
    }
    reason = error->message;
    return false;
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
