// DragStrip: the 44-pixel strip that lies over the top edge of the web view and serves as the window's
// title bar. It holds the window buttons (close, minimise, maximise) where the desktop's button layout
// ("gtk-decoration-layout") puts them, laid out again when that setting changes, and a slot for the menu
// bar: after the buttons of the left end, or at the left edge when that end has none. In its empty area
// a press and drag moves the window, a double click maximises or restores it, and any other click count
// drags; no click in the strip reaches the page below. It reports the free part of the strip (between
// what its two ends hold) whenever that changes. Built and owned by CRMWindow, main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/glib_ptr.h"
#include "platform/gtk/runtime/glib_handles.h"
#include "platform/window_buttons.h"

namespace halvik::platform {

class DragStrip {
  public:
    static constexpr int kHeight = kTopStripHeight;

    // `window` is the window the strip moves and whose buttons it holds; it must outlive the strip.
    // `names` name the buttons for screen readers and in their tooltips.
    DragStrip(GtkWindow* window, const WindowButtonNames& names);
    DragStrip(const DragStrip&) = delete;
    DragStrip& operator=(const DragStrip&) = delete;
    ~DragStrip();

    GtkWidget* widget() const { return area_.get(); }
    // An empty box beside the window buttons; the menu bar goes here.
    GtkWidget* menuSlot() const { return menuSlot_; }
    // Each is shown only when the desktop's layout names it.
    GtkWidget* closeButton() const { return close_.get(); }
    GtkWidget* minimizeButton() const { return minimize_.get(); }
    GtkWidget* maximizeButton() const { return maximize_.get(); }
    GtkWidget* button(WindowButton which) const;
    const ButtonLayout& layout() const { return layout_; }

    // The free part of the strip, in its own pixels (see titlebar_area.h).
    Rect freeBand() const;
    // `changed` gets the free part each time it differs from the last one it got, starting with the first
    // layout of the strip.
    void onFreeBandChanged(std::function<void(const Rect&)> changed);
    // `changed` gets the strip's whole area, every pixel of which takes the clicks there, each time it
    // differs from the last one it got, starting with the first layout.
    void onAreaChanged(std::function<void(const Rect&)> changed);

  private:
    GtkWidget* makeButton(const char* icon, const std::string& name, GCallback clicked);
    void placeButtons();
    void reportFreeBand();
    void reportArea();
    static void layoutChanged(GObject*, GParamSpec*, gpointer self);
    static void allocated(GtkWidget*, GdkRectangle*, gpointer self);
    static void closeClicked(GtkButton*, gpointer self);
    static void minimizeClicked(GtkButton*, gpointer self);
    static void maximizeClicked(GtkButton*, gpointer self);
    static gboolean pressed(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean moved(GtkWidget*, GdkEventMotion* event, gpointer self);
    static gboolean released(GtkWidget*, GdkEventButton* event, gpointer self);
    void toggleMaximized();

    GtkWindow* window_;
    GObjectPtr<GtkWidget> area_;  // an event box over the whole strip; the buttons lie above it
    // Held apart from the boxes that show them, so that a new layout can move them between the two.
    GObjectPtr<GtkWidget> close_;
    GObjectPtr<GtkWidget> minimize_;
    GObjectPtr<GtkWidget> maximize_;
    GtkWidget* leftButtons_ = nullptr;  // children of area_, alive as long as it is
    GtkWidget* rightButtons_ = nullptr;
    GtkWidget* menuSlot_ = nullptr;
    ButtonLayout layout_;
    std::function<void(const Rect&)> freeBandChanged_;
    std::optional<Rect> reported_;
    std::function<void(const Rect&)> areaChanged_;
    std::optional<Rect> reportedArea_;
    std::vector<SignalConnection> connections_;

    // A press that becomes a window drag once the pointer has moved past the drag threshold.
    bool dragArmed_ = false;
    double pressX_ = 0;
    double pressY_ = 0;
    guint32 pressTime_ = 0;  // Wayland compositors accept a move only with the pressing event's time
};

}  // namespace halvik::platform
