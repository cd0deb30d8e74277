// DragStrip: the 44-pixel strip that lies over the top edge of the web view and serves as the window's
// title bar. It holds the window buttons (close, minimise, maximise) and, after them, a slot for the
// menu bar. In its empty area a press and drag moves the window, a double click maximises or restores
// it, and any other click count drags; no click in the strip reaches the page below. Built and owned by
// CRMWindow, main thread only.
#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "platform/desktop.h"
#include "platform/glib_ptr.h"
#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

class DragStrip {
  public:
    static constexpr int kHeight = kTopStripHeight;

    // `window` is the window the strip moves and whose buttons it holds; it must outlive the strip.
    explicit DragStrip(GtkWindow* window);
    DragStrip(const DragStrip&) = delete;
    DragStrip& operator=(const DragStrip&) = delete;
    ~DragStrip();

    GtkWidget* widget() const { return area_.get(); }
    // An empty box after the window buttons; the menu bar goes here.
    GtkWidget* menuSlot() const { return menuSlot_; }
    GtkWidget* closeButton() const { return close_; }
    GtkWidget* minimizeButton() const { return minimize_; }
    GtkWidget* maximizeButton() const { return maximize_; }

  private:
    GtkWidget* addButton(GtkWidget* box, const char* icon, GCallback clicked);
    static void closeClicked(GtkButton*, gpointer self);
    static void minimizeClicked(GtkButton*, gpointer self);
    static void maximizeClicked(GtkButton*, gpointer self);
    static gboolean pressed(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean moved(GtkWidget*, GdkEventMotion* event, gpointer self);
    static gboolean released(GtkWidget*, GdkEventButton* event, gpointer self);
    void toggleMaximized();

    GtkWindow* window_;
    GObjectPtr<GtkWidget> area_;  // an event box over the whole strip; the buttons lie above it
    GtkWidget* close_ = nullptr;  // children of area_, alive as long as it is
    GtkWidget* minimize_ = nullptr;
    GtkWidget* maximize_ = nullptr;
    GtkWidget* menuSlot_ = nullptr;
    std::vector<SignalConnection> connections_;

    // A press that becomes a window drag once the pointer has moved past the drag threshold.
    bool dragArmed_ = false;
    double pressX_ = 0;
    double pressY_ = 0;
    guint32 pressTime_ = 0;  // Wayland compositors accept a move only with the pressing event's time
};

}  // namespace halvik::platform
