// The desktop side of the platform layer: the main window with its web view, the settings file, the
// desktop's URL handler, alerts and the file chooser. The controller creates the window, and with it its
// web view, once through Desktop and keeps it for the whole run. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvik::platform {

// A rectangle in desktop pixels, origin at the top left of the desktop, y growing downwards.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

// Events the window reports to the controller, on the main loop, after the change has happened. Every
// method has an empty default so that a listener overrides only what it needs.
class WindowEvents {
  public:
    virtual ~WindowEvents() = default;
    // The window was moved or resized; `frame` is what Window::frame() now returns.
    virtual void windowFrameChanged(const Rect& frame) { (void)frame; }
};

struct WebViewSettings {
    std::string applicationName;  // added to the user agent of every request
    bool drawsBackground = true;  // false: where a page paints nothing, the window shows through
    bool backForwardGestures = false;
};

class WebView {
  public:
    virtual ~WebView() = default;
    // Replaces the content with `html`, loaded with no base URI (its address is about:blank).
    virtual void loadHtml(const std::string& html) = 0;
    // Loads `uri` with the protocol's cache policy and a 60-second limit.
    virtual void loadUri(const std::string& uri) = 0;
};

struct WindowSettings {
    std::string title;
    int contentWidth = 0;
    int contentHeight = 0;
};

// The one main window and the web view that fills it, owned together: the view goes with the window,
// after it. No server-side title bar, a 44-pixel drag strip with the window buttons over the top edge of
// the web view, resizable at its edges. Closing it only hides it. A frame is the content area on the
// desktop (no decorations), so a frame read back and set again gives the same window.
class Window {
  public:
    virtual ~Window() = default;
    virtual WebView& webView() = 0;
    virtual Rect frame() = 0;
    virtual void setFrame(const Rect& frame) = 0;
    virtual void setContentSize(int width, int height) = 0;
    // Centres the window on the work area of its monitor (the primary one before it is shown).
    virtual void center() = 0;
    // The work area (the monitor less panels and docks) of the monitor the window is on; none when the
    // desktop has no monitor.
    virtual std::optional<Rect> visibleScreenFrame() = 0;
    // Shows the window in front and gives it the keyboard focus.
    virtual void show() = 0;
    // Enters full-screen mode from a window, leaves it from full-screen mode.
    virtual void toggleFullScreen() = 0;
};

// Key-value settings that survive the process (booleans and short texts). A value that is missing or
// cannot be read is none. Changes may be written to disk a little later; flush() writes them now.
class Settings {
  public:
    virtual ~Settings() = default;
    virtual std::optional<bool> boolean(const std::string& key) = 0;
    virtual void setBoolean(const std::string& key, bool value) = 0;
    virtual std::optional<std::string> text(const std::string& key) = 0;
    virtual void setText(const std::string& key, const std::string& value) = 0;
    virtual void flush() = 0;
};

class Desktop {
  public:
    virtual ~Desktop() = default;
    // A hidden window with a new web view filling it. `events` must outlive the window.
    virtual std::unique_ptr<Window> createWindow(const WindowSettings& settings,
                                                 const WebViewSettings& content, WindowEvents& events) = 0;
    virtual Settings& settings() = 0;
};

}  // namespace halvik::platform
