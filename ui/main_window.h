// MainWindow: the one window and its place on the desktop. It makes the window with its web view and
// menus, puts it where it was (or centred at the first start), fits it to a screen too small for it,
// returns to full screen when the last run left in it, and keeps its frame and full-screen state in the
// settings file as they change; in full screen it covers the whole monitor and logs the geometry. The
// window lives for the whole run once built; closing it only hides it. Owned by the hub; main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/config.h"
#include "common/notes.h"
#include "platform/desktop.h"
#include "platform/platform.h"
#include "platform/task_scope.h"

namespace halvik {

class MainWindow final : public platform::WindowEvents {
  public:
    MainWindow(const Config& config, platform::Desktop& desktop, platform::MainQueue& queue, NoteSink& notes);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Makes the window, with `menus` in its strip and its page's events going to `page`, `requests` and
    // `notices`, and puts it in its place, not shown yet, its view loading `firstDocument` (or, without
    // one, `firstAddress`) from the start (`firstWords` drawn until the view can be made). Once per run.
    platform::Window& build(std::vector<platform::Menu> menus, platform::PageEvents& page,
                            platform::PageRequests& requests, platform::NoticeSink& notices,
                            std::string firstDocument = {}, std::string firstWords = {},
                            std::string firstAddress = {});
    // Shows the window built for the first time, back in full screen when the last run left it there.
    void open();
    // The window, null before build().
    platform::Window* window() const { return window_.get(); }

    // Each does nothing before build().
    void show();
    void hide();
    void minimize();
    void toggleFullScreen();
    void showAbout(const platform::AboutProgram& about);
    void showNotice(const std::string& text);
    // The answer to `alert` in a dialog over the window (see Window::runAlert); none before build().
    std::optional<int> ask(const platform::Alert& alert);

    // WindowEvents
    void windowFrameChanged(const platform::Rect& frame) override;
    void windowDidEnterFullScreen() override;
    void windowDidExitFullScreen() override;
    void screensChanged() override;
    void windowClosed() override;

    // Told each time the user closes the window (hide() is not such a close).
    void onClosed(std::function<void()> closed) { closed_ = std::move(closed); }

  private:
    void place();
    void reachTheScreenEdges();

    const Config& config_;
    platform::Desktop& desktop_;
    NoteSink& notes_;
    std::unique_ptr<platform::Window> window_;
    std::function<void()> closed_;
    // Last, so that it goes first: nothing posted for this object runs once its destruction has begun.
    platform::TaskScope scope_;
};

}  // namespace halvik
