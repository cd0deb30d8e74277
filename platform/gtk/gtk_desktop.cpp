#include "platform/gtk/gtk_desktop.h"

#include <string>
#include <string_view>

#include "platform/gtk/crm_window.h"
#include "platform/glib_ptr.h"
#include "platform/gtk/gtk_web_view.h"

namespace halvik::platform {
namespace {

// The light theme whatever the desktop prefers: GTK's own widgets and the pages' prefers-color-scheme.
void preferLightTheme() {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr) {
        return;
    }
    g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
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

}  // namespace

std::unique_ptr<WebView> GtkDesktop::createWebView(const WebViewSettings& settings) {
    preferLightTheme();
    return std::make_unique<GtkWebView>(settings);
}

std::unique_ptr<Window> GtkDesktop::createWindow(const WindowSettings& settings, WebView& content,
                                                 WindowEvents& events) {
    // Every web view on this desktop is a GtkWebView: it made them.
    return std::make_unique<CRMWindow>(application_, settings, dynamic_cast<GtkWebView&>(content), events);
}

}  // namespace halvik::platform
