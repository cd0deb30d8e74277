// GtkDesktop: the desktop side of the platform on GTK 3 and WebKitGTK 4.1: the web view, the main window
// and the settings file. Constructed by the entry point before GTK has started; windows are created
// once the application has started (from its launch handler). Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>

#include "platform/desktop.h"
#include "platform/gtk/key_file_settings.h"

namespace halvik::platform {

class GtkDesktop final : public Desktop {
  public:
    // `application` may be null (tests) and is not owned: the entry point keeps it for the whole run.
    GtkDesktop(GtkApplication* application, std::filesystem::path settingsFile)
        : application_(application), settings_(std::move(settingsFile)) {}

    std::unique_ptr<WebView> createWebView(const WebViewSettings& settings) override;
    std::unique_ptr<Window> createWindow(const WindowSettings& settings, WebView& content,
                                         WindowEvents& events) override;
    Settings& settings() override { return settings_; }

  private:
    GtkApplication* application_;
    KeyFileSettings settings_;
};

}  // namespace halvik::platform
