// Small pieces shared by the widgets laid over the page (the notice, the link's address, the find bar):
// a one-line label that shortens long text in its middle, and a style sheet of their own. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <initializer_list>

#include "platform/glib_ptr.h"

namespace halvik::platform {

// A hidden horizontal box (owned) at `halign`, the bottom of the page, holding one shown label.
struct OverlayLine {
    GObjectPtr<GtkWidget> box;
    GtkWidget* label = nullptr;  // a child of box
};
OverlayLine overlayLine(int longestLine, GtkAlign halign);

// `css` given to each of `widgets`; the provider, for widgets added later.
GObjectPtr<GtkCssProvider> styleWidgets(const char* css, std::initializer_list<GtkWidget*> widgets);
void styleWidget(GtkCssProvider* css, GtkWidget* widget);

}  // namespace halvik::platform
