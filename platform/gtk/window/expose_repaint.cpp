#include "platform/gtk/window/expose_repaint.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace halvik::platform {

ExposeRepaint::ExposeRepaint(GtkWindow* window, GtkWidget* view) : window_(GTK_WIDGET(window)), view_(view) {
    connections_.emplace_back(window_, "realize", G_CALLBACK(&ExposeRepaint::realized), this,
                              G_CONNECT_AFTER);
    connections_.emplace_back(window_, "unrealize", G_CALLBACK(&ExposeRepaint::unrealized), this);
    if (gtk_widget_get_realized(window_)) {
        watch();
    }
}

ExposeRepaint::~ExposeRepaint() {
    connections_.clear();
    unwatch();
}

void ExposeRepaint::watch() {
    GdkWindow* own = gtk_widget_get_window(window_);
    if (watched_ != nullptr || own == nullptr || !GDK_IS_X11_WINDOW(own)) {
        return;
    }
    gdk_window_add_filter(own, &ExposeRepaint::filter, this);
    watched_ = own;
}

void ExposeRepaint::unwatch() {
    if (watched_ != nullptr) {
        gdk_window_remove_filter(watched_, &ExposeRepaint::filter, this);
        watched_ = nullptr;
    }
}

void ExposeRepaint::realized(GtkWidget*, gpointer self) {
    static_cast<ExposeRepaint*>(self)->watch();
}

void ExposeRepaint::unrealized(GtkWidget*, gpointer self) {
    static_cast<ExposeRepaint*>(self)->unwatch();
}

GdkFilterReturn ExposeRepaint::filter(GdkXEvent* event, GdkEvent*, gpointer self) {
    const auto* x = static_cast<const XEvent*>(event);
    // An uncovering comes as a series of rectangles; the last one says no more follow. The draw itself
    // waits for the next frame, after GDK has taken in the whole series.
    if (x->type == Expose && x->xexpose.count == 0) {
        gtk_widget_queue_draw(static_cast<ExposeRepaint*>(self)->view_);
    }
    return GDK_FILTER_CONTINUE;
}

}  // namespace halvik::platform
