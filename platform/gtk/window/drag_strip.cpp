#include "platform/gtk/window/drag_strip.h"

#include <cmath>
#include <utility>

#include "platform/titlebar_area.h"

namespace halvik::platform {

DragStrip::DragStrip(GtkWindow* window, const WindowButtonNames& names)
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
    gtk_widget_set_margin_end(row, 8);
    leftButtons_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
    rightButtons_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
    for (GtkWidget* side : {leftButtons_, rightButtons_}) {
        gtk_widget_set_valign(side, GTK_ALIGN_CENTER);
    }
    close_.reset(makeButton("window-close-symbolic", names.close, G_CALLBACK(&DragStrip::closeClicked)));
    minimize_.reset(
        makeButton("window-minimize-symbolic", names.minimize, G_CALLBACK(&DragStrip::minimizeClicked)));
    maximize_.reset(
        makeButton("window-maximize-symbolic", names.maximize, G_CALLBACK(&DragStrip::maximizeClicked)));
    menuSlot_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_valign(menuSlot_, GTK_ALIGN_CENTER);
    gtk_box_pack_start(GTK_BOX(row), leftButtons_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), menuSlot_, FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(row), rightButtons_, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(area), row);
    gtk_widget_show_all(area);
    placeButtons();

    GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(window_));
    connections_.emplace_back(settings, "notify::gtk-decoration-layout",
                              G_CALLBACK(&DragStrip::layoutChanged), this);
    // The boxes are allocated within the strip's own allocation, before its handlers run.
    connections_.emplace_back(area, "size-allocate", G_CALLBACK(&DragStrip::allocated), this);
    connections_.emplace_back(area, "button-press-event", G_CALLBACK(&DragStrip::pressed), this);
    connections_.emplace_back(area, "motion-notify-event", G_CALLBACK(&DragStrip::moved), this);
    connections_.emplace_back(area, "button-release-event", G_CALLBACK(&DragStrip::released), this);
}

DragStrip::~DragStrip() {
    connections_.clear();
}

GtkWidget* DragStrip::makeButton(const char* icon, const std::string& name, GCallback clicked) {
    GtkWidget* button =
        GTK_WIDGET(g_object_ref_sink(gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_MENU)));
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
    gtk_widget_set_can_focus(button, FALSE);
    // An icon alone gives a screen reader nothing to say.
    atk_object_set_name(gtk_widget_get_accessible(button), name.c_str());
    gtk_widget_set_tooltip_text(button, name.c_str());
    connections_.emplace_back(button, "clicked", clicked, this);
    return button;
}

GtkWidget* DragStrip::button(WindowButton which) const {
    switch (which) {
        case WindowButton::Close:
            return close_.get();
        case WindowButton::Minimize:
            return minimize_.get();
        case WindowButton::Maximize:
            return maximize_.get();
    }
    return nullptr;
}

void DragStrip::placeButtons() {
    gchar* text = nullptr;
    g_object_get(gtk_widget_get_settings(GTK_WIDGET(window_)), "gtk-decoration-layout", &text, nullptr);
    const GCharPtr layout(text);
    layout_ = parseButtonLayout(layout ? layout.get() : "");
    for (GtkWidget* each : {close_.get(), minimize_.get(), maximize_.get()}) {
        if (GtkWidget* parent = gtk_widget_get_parent(each); parent != nullptr) {
            gtk_container_remove(GTK_CONTAINER(parent), each);  // our own reference keeps it
        }
    }
    for (const auto& [side, buttons] :
         {std::pair{leftButtons_, &layout_.start}, {rightButtons_, &layout_.end}}) {
        for (const WindowButton which : *buttons) {
            gtk_box_pack_start(GTK_BOX(side), button(which), FALSE, FALSE, 0);
            gtk_widget_show(button(which));
        }
    }
    // The menus keep their distance from buttons before them; with none, they start at the edge.
    gtk_widget_set_margin_start(menuSlot_, layout_.start.empty() ? 0 : 12);
}

void DragStrip::layoutChanged(GObject*, GParamSpec*, gpointer self) {
    runGuarded("button layout", [&] { static_cast<DragStrip*>(self)->placeButtons(); });
}

namespace {

// Where `child` begins and ends across `strip`: both are laid out in the same window, the boxes having
// none of their own.
std::pair<int, int> across(GtkWidget* child, GtkWidget* strip) {
    GtkAllocation inner;
    GtkAllocation outer;
    gtk_widget_get_allocation(child, &inner);
    gtk_widget_get_allocation(strip, &outer);
    return {inner.x - outer.x, inner.x - outer.x + inner.width};
}

bool holdsAny(GtkWidget* box) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(box));
    const bool any = children != nullptr;
    g_list_free(children);
    return any;
}

}  // namespace

Rect DragStrip::freeBand() const {
    GtkWidget* strip = area_.get();
    int leftTakenTo = 0;
    if (holdsAny(menuSlot_)) {
        leftTakenTo = across(menuSlot_, strip).second;
    } else if (holdsAny(leftButtons_)) {
        leftTakenTo = across(leftButtons_, strip).second;
    }
    const int width = gtk_widget_get_allocated_width(strip);
    const int rightTakenFrom = holdsAny(rightButtons_) ? across(rightButtons_, strip).first : width;
    return freeStripBand(width, gtk_widget_get_allocated_height(strip), leftTakenTo, rightTakenFrom);
}

void DragStrip::onFreeBandChanged(std::function<void(const Rect&)> changed) {
    freeBandChanged_ = std::move(changed);
    reported_.reset();
    if (gtk_widget_get_realized(area_.get())) {
        reportFreeBand();
    }
}

void DragStrip::reportFreeBand() {
    const Rect band = freeBand();
    if (!freeBandChanged_ || reported_ == band) {
        return;
    }
    reported_ = band;
    runGuarded("strip band listener", [&] { freeBandChanged_(band); });
}

void DragStrip::onAreaChanged(std::function<void(const Rect&)> changed) {
    areaChanged_ = std::move(changed);
    reportedArea_.reset();
    if (gtk_widget_get_realized(area_.get())) {
        reportArea();
    }
}

void DragStrip::reportArea() {
    const Rect area{0, 0, gtk_widget_get_allocated_width(area_.get()),
                    gtk_widget_get_allocated_height(area_.get())};
    if (!areaChanged_ || reportedArea_ == area) {
        return;
    }
    reportedArea_ = area;
    runGuarded("strip area listener", [&] { areaChanged_(area); });
}

void DragStrip::allocated(GtkWidget*, GdkRectangle*, gpointer self) {
    auto* strip = static_cast<DragStrip*>(self);
    strip->reportFreeBand();
    strip->reportArea();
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
