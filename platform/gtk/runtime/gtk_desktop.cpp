#include "platform/gtk/runtime/gtk_desktop.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/glib_ptr.h"
#include "platform/gtk/runtime/file_manager.h"
#include "platform/gtk/runtime/glib_handles.h"
#include "platform/gtk/runtime/runtime_facts.h"
#include "platform/gtk/runtime/tray_item.h"
#include "platform/gtk/web/gtk_web_view.h"
#include "platform/gtk/window/crm_window.h"
#include "platform/own_variables.h"
#include "platform/process_memory.h"

namespace halvik::platform {

GtkDesktop::GtkDesktop(GtkApplication* application, std::filesystem::path settingsFile)
    : GtkDesktop(application, std::move(settingsFile), defaultWebDataFolders(), defaultSandboxTools()) {}

GtkDesktop::GtkDesktop(GtkApplication* application, std::filesystem::path settingsFile,
                       WebDataFolders webData, SandboxTools sandbox)
    : application_(application),
      settings_(std::move(settingsFile)),
      webContext_(std::move(webData), std::move(sandbox)) {}

void preferLightTheme() {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr) {
        return;
    }
    // Set only when it changes: each setting reloads the whole theme (some 10 ms of the start).
    gboolean dark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
    if (dark != FALSE) {
        g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
    }
    gchar* name = nullptr;
    g_object_get(settings, "gtk-theme-name", &name, nullptr);
    const GCharPtr theme(name);
    // Dark variants of a theme are named "<theme>-dark" (Adwaita-dark, Yaru-dark, ...).
    constexpr std::string_view kDark = "-dark";
    if (theme) {
        const std::string_view current(theme.get());
        if (current.size() > kDark.size() && g_str_has_suffix(theme.get(), kDark.data())) {
            const std::string light(current.substr(0, current.size() - kDark.size()));
            g_object_set(settings, "gtk-theme-name", light.c_str(), nullptr);
        }
    }
}

std::unique_ptr<Window> GtkDesktop::createWindow(const WindowSettings& settings,
                                                 const WebViewSettings& content,
                                                 const WindowListeners& listeners) {
    return std::make_unique<CRMWindow>(
        application_, webContext_, settings, content, listeners,
        application_ != nullptr ? CRMWindow::ViewMade::WhenPrepared : CRMWindow::ViewMade::WithTheWindow);
}

}  // namespace halvik::platform

namespace halvik::platform {

void GtkDesktop::openExternally(const std::string& url, std::function<void(const std::string&)> failed) {
    // Nobody waits for the handler; a failure is reported when it comes.
    using Failed = std::function<void(const std::string&)>;
    // The handler gets the environment as the user gave it, none of the shell's own switches.
    const GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
    for (const std::string& name : ownVariables().names()) {
        g_app_launch_context_unsetenv(context.get(), name.c_str());
    }
    g_app_info_launch_default_for_uri_async(
        url.c_str(), context.get(), nullptr,
        +[](GObject*, GAsyncResult* result, gpointer data) {
            const std::unique_ptr<Failed> failed(static_cast<Failed*>(data));
            runGuarded("open externally", [&] {
                GError* error = nullptr;
                if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
                    const GErrorPtr owned(error);
                    if (*failed) {
                        (*failed)(owned->message);
                    }
                }
            });
        },
        new Failed(std::move(failed)));
}

void GtkDesktop::showInFolder(const std::string& path, std::function<void(const std::string&)> failed) {
    showInFileManager(
        path,
        [this](const std::string& uri, OpenFailed folderFailed) {
            openExternally(uri, std::move(folderFailed));
        },
        std::move(failed));
}

std::string GtkDesktop::downloadsFolder() {
    // GLib reads user-dirs.dirs once per process: a desktop that never wrote it (a bare window manager, a
    // fresh account) has no download folder there, and browsers then use ~/Downloads.
    if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); folder != nullptr) {
        return folder;
    }
    const GCharPtr fallback(g_build_filename(g_get_home_dir(), "Downloads", nullptr));
    constexpr int kFolderMode = 0755;  // as xdg-user-dirs makes it; saved files are private on their own
    if (g_mkdir_with_parents(fallback.get(), kFolderMode) != 0) {
        return g_get_home_dir();
    }
    return fallback.get();
}

std::unique_ptr<StatusItem> GtkDesktop::createStatusItem(const StatusItemSettings& settings) {
    return std::make_unique<TrayItem>(settings);
}

void GtkDesktop::notify(const std::string& title, const std::string& body) {
    // Sent through the application, so that the desktop names the program and a click on it activates
    // the program, which shows the window.
    if (application_ == nullptr || !g_application_get_is_registered(G_APPLICATION(application_))) {
        return;
    }
    const GObjectPtr<GNotification> notification(g_notification_new(title.c_str()));
    g_notification_set_body(notification.get(), body.c_str());
    g_application_send_notification(G_APPLICATION(application_), "keeps-running", notification.get());
}

void GtkDesktop::copyToClipboard(const std::string& text) {
    putOnClipboard(text);
}

RuntimeReport GtkDesktop::runtimeReport() {
    return gatherRuntimeReport(webContext_.contextIfMade());
}

ProcessMemory GtkDesktop::memoryOf(pid_t pid) {
    return memoryOfProcess(pid);
}

}  // namespace halvik::platform
