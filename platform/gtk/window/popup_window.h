// GtkPopupWindow: a script's pop-up in a window of its own on GTK 3. It takes over the related view that
// stood in for the script's window (same web data, settings and web process as the main view) as a
// GtkWebView reporting to the pop-up's PopupEvents, in an ordinary decorated window transient for the
// main one and centred on it, sized from the script's features within the work area. The page's
// window.close(), the window manager's close and close() end it; it reports popupClosed once, and nothing
// after that, hides at once and is destroyed later by its owner (WebPopups) through `ended`. Keys go to its
// page first, then to the main window's menus. Main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/glib_ptr.h"
#include "platform/gtk/dialogs/file_dialogs.h"
#include "platform/gtk/runtime/glib_handles.h"
#include "platform/gtk/runtime/idle_swept_list.h"
#include "platform/gtk/web/gtk_web_view.h"
#include "platform/gtk/window/closed_popup_events.h"
#include "platform/gtk/window/page_keys.h"

namespace halvik::platform {

// The size of a pop-up window's page: the script's, or else the default, and never more than `workArea`
// less a margin for the window's frame.
struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};
Size popupSize(const PopupFeatures& features, std::optional<Rect> workArea);

class GtkPopupWindow final : public PopupWindow, public Sweepable {
  public:
    static constexpr Size kDefaultSize{800, 600};

    // `host` and `events` must outlive the window; `ended` runs once, when it closes.
    GtkPopupWindow(GObjectPtr<WebKitWebView> view, std::shared_ptr<const PopupHost> host,
                   const PopupFeatures& features, PopupEvents& events, NoticeSink& notices,
                   std::function<void(GtkPopupWindow&)> ended);
    GtkPopupWindow(const GtkPopupWindow&) = delete;
    GtkPopupWindow& operator=(const GtkPopupWindow&) = delete;
    ~GtkPopupWindow() override;

    GtkWebView& webView() override { return *content_; }
    void setTitle(const std::string& title) override;
    bool isActive() override;
    void close() override;
    void chooseFiles(const std::string& title, bool multiple, std::function<void(ChosenFiles)> done) override;
    void chooseSaveLocation(const std::string& title, const std::string& suggestedName,
                            const std::string& folder,
                            std::function<void(std::optional<std::string>)> done) override;

    // Puts it on the screen over the main window, with the focus; tells its events it is open.
    void show();
    GtkWindow* gtkWindow() const { return window_.get(); }

  private:
    static gboolean deleteRequested(GtkWidget*, GdkEvent*, gpointer self);
    static void pageClosed(WebKitWebView*, gpointer self);

    // What the view reports reaches the pop-up's events through it, until the window closes.
    ClosedPopupEvents events_;
    std::function<void(GtkPopupWindow&)> ended_;
    std::shared_ptr<const PopupHost> host_;
    // Before the window, so that the view outlives the widget tree that holds it.
    std::unique_ptr<GtkWebView> content_;
    GObjectPtr<GtkWindow> window_;
    std::unique_ptr<PageKeys> pageKeys_;
    std::unique_ptr<FileDialogs> dialogs_;
    std::vector<SignalConnection> connections_;
    bool closed_ = false;
};

}  // namespace halvik::platform
