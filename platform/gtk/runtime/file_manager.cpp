#include "platform/gtk/runtime/file_manager.h"

#include <gio/gio.h>

#include <memory>
#include <utility>

#include "platform/glib_ptr.h"
#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {
namespace {

constexpr const char* kFileManager = "org.freedesktop.FileManager1";
constexpr int kCallLimitMs = 5000;

// One request on its way through the bus calls; each step owns it and passes it on.
struct Showing {
    std::string path;
    OpenUri openUri;
    OpenFailed failed;
    GObjectPtr<GDBusConnection> bus;
};
using ShowingPtr = std::unique_ptr<Showing>;

void openFolder(ShowingPtr showing) {
    const GCharPtr folder(g_path_get_dirname(showing->path.c_str()));
    const GCharPtr uri(g_filename_to_uri(folder.get(), nullptr, nullptr));
    if (!uri) {
        showing->failed("not an absolute path: " + showing->path);
        return;
    }
    showing->openUri(uri.get(), std::move(showing->failed));
}

void itemsShown(GObject* bus, GAsyncResult* result, gpointer data) {
    ShowingPtr showing(static_cast<Showing*>(data));
    runGuarded("file manager answer", [&] {
        GError* error = nullptr;
        if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error)) {
            g_variant_unref(reply);
            return;
        }
        g_error_free(error);
        openFolder(std::move(showing));  // the name's owner could not show it: the folder at least
    });
}

void ownerKnown(GObject* bus, GAsyncResult* result, gpointer data) {
    ShowingPtr showing(static_cast<Showing*>(data));
    runGuarded("file manager lookup", [&] {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
        gboolean owned = FALSE;
        if (reply != nullptr) {
            g_variant_get(reply, "(b)", &owned);
            g_variant_unref(reply);
        } else {
            g_error_free(error);
        }
        const GCharPtr uri(g_filename_to_uri(showing->path.c_str(), nullptr, nullptr));
        if (!owned || !uri) {
            openFolder(std::move(showing));
            return;
        }
        const char* uris[] = {uri.get(), nullptr};
        GDBusConnection* connection = showing->bus.get();
        g_dbus_connection_call(connection, kFileManager, "/org/freedesktop/FileManager1", kFileManager,
                               "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
                               G_DBUS_CALL_FLAGS_NONE, kCallLimitMs, nullptr, &itemsShown, showing.release());
    });
}

void busReady(GObject*, GAsyncResult* result, gpointer data) {
    ShowingPtr showing(static_cast<Showing*>(data));
    runGuarded("session bus", [&] {
        GError* error = nullptr;
        showing->bus.reset(g_bus_get_finish(result, &error));
        if (!showing->bus) {
            g_error_free(error);
            openFolder(std::move(showing));
            return;
        }
        GDBusConnection* connection = showing->bus.get();
        g_dbus_connection_call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kFileManager),
                               G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kCallLimitMs, nullptr,
                               &ownerKnown, showing.release());
    });
}

}  // namespace

void showInFileManager(const std::string& path, OpenUri openUri, OpenFailed failed) {
    auto showing = std::make_unique<Showing>(Showing{path, std::move(openUri), std::move(failed), {}});
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, &busReady, showing.release());
}

}  // namespace halvik::platform
