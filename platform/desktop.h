// The desktop side of the platform layer: the main window with its web view, the settings file, the
// desktop's URL handler, alerts and the file chooser. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvik::platform {

// Events the window and the web view report to the controller.
class WindowEvents {
  public:
    virtual ~WindowEvents() = default;
};

class WebView {
  public:
    virtual ~WebView() = default;
    // Replaces the content with `html`, loaded with no base URI (its address is about:blank).
    virtual void loadHtml(const std::string& html) = 0;
    // Loads `uri` with the protocol's cache policy and a 60-second limit.
    virtual void loadUri(const std::string& uri) = 0;
};

class Window {
  public:
    virtual ~Window() = default;
};

// Key-value settings that survive the process (booleans and short texts).
class Settings {
  public:
    virtual ~Settings() = default;
    virtual std::optional<bool> boolean(const std::string& key) = 0;
    virtual void setBoolean(const std::string& key, bool value) = 0;
    virtual std::optional<std::string> text(const std::string& key) = 0;
    virtual void setText(const std::string& key, const std::string& value) = 0;
};

class Desktop {
  public:
    virtual ~Desktop() = default;
};

}  // namespace halvik::platform
