#include "platform/gtk/runtime/tray_item.h"

#include <libayatana-appindicator/app-indicator.h>

#include <cstdint>

namespace halvik::platform {
namespace {

// An indicator that never falls back to a GtkStatusIcon: that needs an XEmbed tray the desktop lacks just
// as much, and GTK warns about it on every such desktop.
struct QuietIndicator {
    AppIndicator parent;
};
struct QuietIndicatorClass {
    AppIndicatorClass parent;
};

G_DEFINE_TYPE(QuietIndicator, quiet_indicator, APP_INDICATOR_TYPE)

void quiet_indicator_class_init(QuietIndicatorClass* type) {
    type->parent.fallback = nullptr;
    type->parent.unfallback = nullptr;
}

void quiet_indicator_init(QuietIndicator*) {}

constexpr const char* kActionIndex = "halvik-action";

}  // namespace

TrayItem::TrayItem(const StatusItemSettings& settings)
    : menu_(GTK_WIDGET(g_object_ref_sink(gtk_menu_new()))),
      indicator_(
          G_OBJECT(g_object_new(quiet_indicator_get_type(), "id", "com.halvik.CRM", "category",
                                "ApplicationStatus", "icon-name", settings.iconName.c_str(), nullptr))) {
    auto* indicator = reinterpret_cast<AppIndicator*>(indicator_.get());
    if (!settings.iconThemePath.empty()) {
        app_indicator_set_icon_theme_path(indicator, settings.iconThemePath.c_str());
    }
    for (const MenuItem& entry : settings.menu) {
        GtkWidget* item = gtk_menu_item_new_with_label(entry.title.c_str());
        g_object_set_data(G_OBJECT(item), kActionIndex, GSIZE_TO_POINTER(actions_.size()));
        actions_.push_back(entry.activate);
        connections_.emplace_back(item, "activate", G_CALLBACK(&TrayItem::chosen), this);
        gtk_widget_show(item);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), item);
        if (actions_.size() == 1) {
            app_indicator_set_secondary_activate_target(indicator, item);
        }
    }
    app_indicator_set_title(indicator, settings.title.c_str());
    app_indicator_set_menu(indicator, GTK_MENU(menu_.get()));
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
}

TrayItem::~TrayItem() {
    connections_.clear();
    indicator_.reset();  // off the bus, and its hold on the menu with it
    gtk_widget_destroy(menu_.get());
}

bool TrayItem::inTray() {
    gboolean connected = FALSE;
    g_object_get(indicator_.get(), "connected", &connected, nullptr);
    return connected != FALSE;
}

void TrayItem::chosen(GtkMenuItem* item, gpointer self) {
    const auto index = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(item), kActionIndex));
    runGuarded("tray menu", [&] {
        const auto& action = static_cast<TrayItem*>(self)->actions_.at(index);
        if (action) {
            action();
        }
    });
}

}  // namespace halvik::platform
