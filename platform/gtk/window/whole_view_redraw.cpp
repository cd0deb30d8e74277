#include "platform/gtk/window/whole_view_redraw.h"

namespace halvik::platform {
namespace {

// GDK's handler takes no user data: the object rides on the GDK window.
constexpr const char* kKey = "halvik-whole-view-redraw";

}  // namespace

WholeViewRedraw::WholeViewRedraw(GtkWindow* window, GtkWidget* view)
    : window_(GTK_WIDGET(window)), view_(view) {
    connections_.emplace_back(window_, "realize", G_CALLBACK(&WholeViewRedraw::realized), this,
                              G_CONNECT_AFTER);
    connections_.emplace_back(window_, "unrealize", G_CALLBACK(&WholeViewRedraw::unrealized), this);
    if (gtk_widget_get_realized(window_)) {
        watch();
    }
}

WholeViewRedraw::~WholeViewRedraw() {
    connections_.clear();
    unwatch();
}

void WholeViewRedraw::watch() {
    GdkWindow* own = gtk_widget_get_window(window_);
    if (watched_ != nullptr || own == nullptr) {
        return;
    }
    g_object_set_data(G_OBJECT(own), kKey, this);
    gdk_window_set_invalidate_handler(own, &WholeViewRedraw::invalidated);
    watched_ = own;
}

void WholeViewRedraw::unwatch() {
    if (watched_ != nullptr) {
        gdk_window_set_invalidate_handler(watched_, nullptr);
        g_object_set_data(G_OBJECT(watched_), kKey, nullptr);
        watched_ = nullptr;
    }
}

void WholeViewRedraw::realized(GtkWidget*, gpointer self) {
    static_cast<WholeViewRedraw*>(self)->watch();
}

void WholeViewRedraw::unrealized(GtkWidget*, gpointer self) {
    static_cast<WholeViewRedraw*>(self)->unwatch();
}

// `region` is in the window's own coordinates, where the view's allocation lies too (the view is a direct
// part of it: its overlay has no window of its own). GDK redraws what the region holds once it returns.
void WholeViewRedraw::invalidated(GdkWindow* window, cairo_region_t* region) {
    const auto* self = static_cast<const WholeViewRedraw*>(g_object_get_data(G_OBJECT(window), kKey));
    if (self == nullptr || !gtk_widget_get_mapped(self->view_)) {
        return;
    }
    GtkAllocation view;
    gtk_widget_get_allocation(self->view_, &view);
    const cairo_rectangle_int_t whole{view.x, view.y, view.width, view.height};
    if (cairo_region_contains_rectangle(region, &whole) == CAIRO_REGION_OVERLAP_PART) {
        cairo_region_union_rectangle(region, &whole);
    }
}

}  // namespace halvik::platform
