#include "platform/proc_net_port_owners.h"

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

}  // namespace

PortHolder ProcNetPortOwners::loopbackListener(int port) {
    std::string tcp;
    std::string tcp6;
    std::string reason;
    if (!readTable(folder_ / "tcp", false, tcp, reason) || !readTable(folder_ / "tcp6", true, tcp6, reason)) {
        return {.kind = PortHolder::Kind::Unknown, .reason = reason};
    }
    return loopbackListenerIn(tcp, tcp6, port);
}

}  // namespace halvik::platform
