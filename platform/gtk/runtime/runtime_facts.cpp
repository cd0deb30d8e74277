#include "platform/gtk/runtime/runtime_facts.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <string_view>
#include <tuple>

#include "platform/gtk/web/compositing.h"
#include "platform/gtk/web/drawing_fallback.h"
#include "platform/process_memory.h"

namespace halvik::platform {
namespace {

std::string versionText(unsigned major, unsigned minor, unsigned micro) {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(micro);
}

std::string displayServer() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) {
        return {};
    }
    // By the display's class, so that neither backend's header is needed.
    const std::string_view type = G_OBJECT_TYPE_NAME(display);
    if (type == "GdkX11Display") {
        return "X11";
    }
    if (type == "GdkWaylandDisplay") {
        return "Wayland";
    }
    return std::string(type);
}

}  // namespace

RuntimeReport gatherRuntimeReport(WebKitWebContext* context) {
    RuntimeReport report;
    report.webkitVersion =
        versionText(webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version());
    report.gtkVersion =
        versionText(gtk_get_major_version(), gtk_get_minor_version(), gtk_get_micro_version());
    report.glibVersion = versionText(glib_major_version, glib_minor_version, glib_micro_version);
    report.displayServer = displayServer();
    std::tie(report.compositing, report.compositingVariable) = compositingDecision();
    report.drawing = currentDrawingLine();
    if (context != nullptr) {
        report.sandbox = webkit_web_context_get_sandbox_enabled(context) ? Sandbox::On : Sandbox::Off;
    }
    const pid_t self = ::getpid();
    report.shell = memoryOfProcess(self);
    // The kernel keeps 15 bytes of a command name: WebKitWebProcess and WebKitNetworkProcess, cut.
    report.webProcesses = descendantsNamed(self, "WebKitWebProces");
    report.networkProcesses = descendantsNamed(self, "WebKitNetworkPr");
    return report;
}

void putOnClipboard(const std::string& text) {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, text.c_str(), static_cast<gint>(text.size()));
}

}  // namespace halvik::platform
