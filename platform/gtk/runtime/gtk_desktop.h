// GtkDesktop: the desktop side of the platform on GTK 3 and WebKitGTK 4.1: the main window with its web
// view, the settings file, the desktop's URL handler and the download folder. Constructed by the entry point
// before GTK has started; windows are created once the application has started (from its launch handler).
// Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <string>

#include "platform/desktop.h"
#include "platform/gtk/runtime/key_file_settings.h"

namespace halvik::platform {

class GtkDesktop final : public Desktop {
  public:
    // `application` may be null (tests) and is not owned: the entry point keeps it for the whole run.
    GtkDesktop(GtkApplication* application, std::filesystem::path settingsFile)
        : application_(application), settings_(std::move(settingsFile)) {}

    std::unique_ptr<Window> createWindow(const WindowSettings& settings, const WebViewSettings& content,
                                         const WindowListeners& listeners) override;
    Settings& settings() override { return settings_; }
    void openExternally(const std::string& url) override;
    std::string downloadsFolder() override;

  private:
    GtkApplication* application_;
    KeyFileSettings settings_;
};

// The light theme whatever the desktop prefers, for GTK's own widgets and the pages'
// prefers-color-scheme. Process-wide: called once GTK has started.
void preferLightTheme();

}  // namespace halvik::platform
