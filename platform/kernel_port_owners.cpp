#include "platform/kernel_port_owners.h"

#include <vector>

#include "platform/glib_ptr.h"
#include "platform/listener_table.h"
#include "platform/sock_diag_listeners.h"

namespace halvik::platform {

namespace {

constexpr const char* kProcNet = "/proc/net";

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

// The listeners in both tables of `folder`, or none with the reason.
std::optional<std::vector<ListenerRow>> listenersInTables(const std::filesystem::path& folder,
                                                          std::string& reason) {
    std::string tcp;
    std::string tcp6;
    if (!readTable(folder / "tcp", false, tcp, reason) || !readTable(folder / "tcp6", true, tcp6, reason)) {
        return std::nullopt;
    }
    return listenersIn(tcp, tcp6);
}

PortHolder holderAmong(const std::optional<std::vector<ListenerRow>>& listeners, int port,
                       const std::string& reason) {
    if (!listeners) {
        return {.kind = PortHolder::Kind::Unknown, .reason = reason};
    }
    return loopbackListenerAmong(*listeners, port);
}

}  // namespace

PortHolder loopbackListenerInTables(const std::filesystem::path& folder, int port) {
    std::string reason;
    const auto listeners = listenersInTables(folder, reason);
    return holderAmong(listeners, port, reason);
}

PortHolder loopbackListenerOverNetlink(int port) {
    std::string failure;
    const auto listeners = tcpListenersOverNetlink(port, failure);
    return holderAmong(listeners, port, failure);
}

PortHolder KernelPortOwners::loopbackListener(int port) {
    if (tables_) {
        return loopbackListenerInTables(*tables_, port);
    }
    std::string failure;
    auto listeners = tcpListenersOverNetlink(port, failure);
    std::string reason;
    if (!listeners) {
        listeners = listenersInTables(kProcNet, reason);
        reason += "; " + failure;
    }
    return holderAmong(listeners, port, reason);
}

}  // namespace halvik::platform
