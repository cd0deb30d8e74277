// PageKeys: a window's key presses go to the focused web view before the menus' accelerators, the
// reverse of GtkWindow's own order; a pop-up window uses the main window's menus. Created by CRMWindow with
// the window and its view, main thread only.
//
// WebKitGTK answers a key press at once (it is handled) and sends it to the web process; when the page
// leaves it (no preventDefault, no editing command), WebKit marks the view to let the next key press
// through and dispatches a copy of the same event again from the top, so this window sees each key it
// gets back a second time. So: a key the page keeps is the page's; a key it gives back runs the menu item
// or, failing that, the window's own key bindings. A reserved key (`reserved`) goes to the page too, but
// runs its item at once; the copy given back is known by its time stamp and runs nothing more.
//
// F10 (no modifier) opens the first menu once the page has left it, as GTK's menu bar key would have
// before the page (`openMenus`; a pop-up window has none and leaves F10 to GTK).
//
// Unchanged from GTK's order: keys while the focus is elsewhere (the drag strip's buttons; an open menu or
// a dialog has its own window), and the arrow keys, which WebKit never gives back (it keeps them so that
// GTK does not move the focus), so that Alt+Left and Alt+Right stay the menu's.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

class PageKeys {
  public:
    // `window`, `view` and `menus` must outlive this. `reserved` tells whether a key press chooses a
    // reserved item of the menus of `menus` (null: `window`'s own).
    PageKeys(GtkWindow* window, GtkWidget* view, std::function<bool(const GdkEventKey&)> reserved,
             GtkWindow* menus = nullptr, std::function<bool()> openMenus = nullptr);
    PageKeys(const PageKeys&) = delete;
    PageKeys& operator=(const PageKeys&) = delete;

  private:
    static gboolean keyPressed(GtkWidget*, GdkEventKey* event, gpointer self);
    bool route(GdkEventKey* event);

    GtkWindow* window_;
    GtkWidget* view_;
    GtkWindow* menus_;
    std::function<bool(const GdkEventKey&)> reserved_;
    std::function<bool()> openMenus_;
    // The last key press whose reserved item ran, to know its copy when the page gives it back.
    struct Press {
        guint32 time = 0;
        guint16 keycode = 0;
        guint keyval = 0;
        bool operator==(const Press&) const = default;
    };
    Press ran_;
    SignalConnection connection_;
};

}  // namespace halvik::platform
