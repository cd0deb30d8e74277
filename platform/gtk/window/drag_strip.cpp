#include "platform/gtk/window/drag_strip.h"

#include <cmath>

namespace halvik::platform {

DragStrip::DragStrip(GtkWindow* window)
    : window_(window), area_(GTK_WIDGET(g_object_ref_sink(gtk_event_box_new()))) {
    GtkWidget* area = area_.get();
    // An input-only window below the buttons: presses on a button reach the button, every other press
    // in the strip reaches the strip, none reaches the page.
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(area), FALSE);
    gtk_event_box_set_above_child(GTK_EVENT_BOX(area), FALSE);
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON1_MOTION_MASK);
    gtk_widget_set_size_request(area, -1, kHeight);
    gtk_widget_set_valign(area, GTK_ALIGN_START);
    gtk_widget_set_halign(area, GTK_ALIGN_FILL);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_margin_start(row, 8);
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
    gtk_widget_set_valign(buttons, GTK_ALIGN_CENTER);
    close_ = addButton(buttons, "window-close-symbolic", G_CALLBACK(&DragStrip::closeClicked));
    minimize_ = addButton(buttons, "window-minimize-symbolic", G_CALLBACK(&DragStrip::minimizeClicked));
    maximize_ = addButton(buttons, "window-maximize-symbolic", G_CALLBACK(&DragStrip::maximizeClicked));
    menuSlot_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_valign(menuSlot_, GTK_ALIGN_CENTER);
    gtk_widget_set_margin_start(menuSlot_, 12);
    gtk_box_pack_start(GTK_BOX(row), buttons, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), menuSlot_, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(area), row);
    gtk_widget_show_all(area);

    connections_.emplace_back(area, "button-press-event", G_CALLBACK(&DragStrip::pressed), this);
    connections_.emplace_back(area, "motion-notify-event", G_CALLBACK(&DragStrip::moved), this);
    connections_.emplace_back(area, "button-release-event", G_CALLBACK(&DragStrip::released), this);
}

DragStrip::~DragStrip() {
    connections_.clear();
}

GtkWidget* DragStrip::addButton(GtkWidget* box, const char* icon, GCallback clicked) {
    GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_MENU);
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
    gtk_widget_set_can_focus(button, FALSE);
    gtk_box_pack_start(GTK_BOX(box), button, FALSE, FALSE, 0);
    connections_.emplace_back(button, "clicked", clicked, this);
    return button;
}

void DragStrip::closeClicked(GtkButton*, gpointer self) {
    gtk_window_close(static_cast<DragStrip*>(self)->window_);
}

void DragStrip::minimizeClicked(GtkButton*, gpointer self) {
    gtk_window_iconify(static_cast<DragStrip*>(self)->window_);
}

void DragStrip::maximizeClicked(GtkButton*, gpointer self) {
    static_cast<DragStrip*>(self)->toggleMaximized();
}

void DragStrip::toggleMaximized() {
    if (gtk_window_is_maximized(window_)) {
        gtk_window_unmaximize(window_);
    } else {
        gtk_window_maximize(window_);
    }
}

// GDK reports a double click as a press, a second press and then a 2BUTTON_PRESS; a triple click adds a
// third press and a 3BUTTON_PRESS. Only the exact double click maximises; every other press may drag.
gboolean DragStrip::pressed(GtkWidget*, GdkEventButton* event, gpointer self) {
    auto* strip = static_cast<DragStrip*>(self);
    if (event->button != GDK_BUTTON_PRIMARY) {
        return TRUE;
    }
    if (event->type == GDK_2BUTTON_PRESS) {
        strip->dragArmed_ = false;
        strip->toggleMaximized();
    } else if (event->type == GDK_BUTTON_PRESS) {
        strip->dragArmed_ = true;
        strip->pressX_ = event->x_root;
        strip->pressY_ = event->y_root;
        strip->pressTime_ = event->time;
    }
    return TRUE;
}

gboolean DragStrip::moved(GtkWidget* widget, GdkEventMotion* event, gpointer self) {
    auto* strip = static_cast<DragStrip*>(self);
    if (!strip->dragArmed_) {
        return TRUE;
    }
    int threshold = 8;
    g_object_get(gtk_widget_get_settings(widget), "gtk-dnd-drag-threshold", &threshold, nullptr);
    if (std::hypot(event->x_root - strip->pressX_, event->y_root - strip->pressY_) < threshold) {
        return TRUE;
    }
    strip->dragArmed_ = false;
    // The window manager takes over from the point where the button went down.
    gtk_window_begin_move_drag(strip->window_, GDK_BUTTON_PRIMARY, static_cast<int>(strip->pressX_),
                               static_cast<int>(strip->pressY_), strip->pressTime_);
    return TRUE;
}

gboolean DragStrip::released(GtkWidget*, GdkEventButton*, gpointer self) {
    static_cast<DragStrip*>(self)->dragArmed_ = false;
    return TRUE;
}

}  // namespace halvik::platform
