// MenuBar: the window's menus as a GtkMenuBar, built from platform::Menu values, with their keys in an
// accelerator group attached to the window for as long as the menu bar lives. Each item's function is
// owned here and freed with it. CRMWindow puts the bar into its drag strip and replaces it by making a
// new one, and asks it which key presses belong to reserved items (PageKeys). Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "platform/desktop.h"
#include "platform/glib_ptr.h"
#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

class MenuBar {
  public:
    // `window` must outlive the menu bar; the bar is not placed anywhere yet.
    MenuBar(GtkWindow* window, std::vector<Menu> menus);
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;
    // Takes the keys off the window and the bar out of its container.
    ~MenuBar();

    GtkWidget* widget() const { return bar_.get(); }
    // Whether `event` chooses a reserved item: its key as typed, or else, as GTK matches accelerators, the
    // same physical key in the keyboard's other layouts (Ctrl+Й is Ctrl+Q beside a Latin layout).
    bool reserves(const GdkEventKey& event) const;
    // Opens the first menu as its mnemonic would (keyboard navigation from there); false with no menus.
    bool openFirst();

  private:
    struct Key {
        guint keyval;
        GdkModifierType modifiers;
        bool reserved;
    };

    GtkWidget* itemWidget(const MenuItem& item);
    static void activated(GtkMenuItem*, gpointer action);

    GtkWindow* window_;
    // Never resized after construction: the items' functions stay where the signal handlers point.
    const std::vector<Menu> menus_;
    GObjectPtr<GtkAccelGroup> accelerators_;
    std::vector<Key> keys_;
    GObjectPtr<GtkWidget> bar_;
    std::vector<SignalConnection> connections_;
};

}  // namespace halvik::platform
