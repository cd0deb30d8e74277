#include "platform/gtk/dialogs/menu_bar.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace halvik::platform {
namespace {

// The strip is the window's title bar: the menus sit in it without a bar of their own around them.
constexpr const char* kStyle =
    "menubar { background: transparent; box-shadow: none; border: none; padding: 0; min-height: 0; }";

void styleBar(GtkWidget* bar) {
    const GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
    gtk_css_provider_load_from_data(css.get(), kStyle, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(bar), GTK_STYLE_PROVIDER(css.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

MenuBar::MenuBar(GtkWindow* window, std::vector<Menu> menus)
    : window_(window),
      menus_(std::move(menus)),
      accelerators_(gtk_accel_group_new()),
      bar_(GTK_WIDGET(g_object_ref_sink(gtk_menu_bar_new()))) {
    GtkWidget* bar = bar_.get();
    styleBar(bar);
    gtk_widget_set_valign(bar, GTK_ALIGN_CENTER);
    for (const Menu& menu : menus_) {
        GtkWidget* title = gtk_menu_item_new_with_label(menu.title.c_str());
        GtkWidget* items = gtk_menu_new();
        for (const MenuItem& item : menu.items) {
            gtk_menu_shell_append(GTK_MENU_SHELL(items), itemWidget(item));
        }
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), items);
        gtk_menu_shell_append(GTK_MENU_SHELL(bar), title);
    }
    // GTK's F10 would open the bar before the page had the key; PageKeys opens it once the page leaves it.
    // The setting is the screen's: every window there loses it, and the shell has just this one.
    g_object_set(gtk_widget_get_settings(GTK_WIDGET(window_)), "gtk-menu-bar-accel", nullptr, nullptr);
    gtk_window_add_accel_group(window_, accelerators_.get());
    gtk_widget_show_all(bar);
}

MenuBar::~MenuBar() {
    connections_.clear();
    gtk_window_remove_accel_group(window_, accelerators_.get());
    gtk_widget_destroy(bar_.get());
}

bool MenuBar::openFirst() {
    GList* titles = gtk_container_get_children(GTK_CONTAINER(bar_.get()));
    GtkWidget* first = titles != nullptr ? GTK_WIDGET(titles->data) : nullptr;
    g_list_free(titles);
    // A title's mnemonic activation is GTK's keyboard opening: the bar takes the grab and shows the menu.
    return first != nullptr && gtk_widget_mnemonic_activate(first, FALSE);
}

GtkWidget* MenuBar::itemWidget(const MenuItem& item) {
    if (item.title.empty()) {
        return gtk_separator_menu_item_new();
    }
    GtkWidget* widget = gtk_menu_item_new_with_label(item.title.c_str());
    bool first = true;
    for (const std::string& key : item.keys) {
        guint keyval = 0;
        GdkModifierType modifiers = GdkModifierType(0);
        gtk_accelerator_parse(key.c_str(), &keyval, &modifiers);
        if (keyval == 0) {
            g_warning("menu item \"%s\": \"%s\" is not a key", item.title.c_str(), key.c_str());
            continue;
        }
        // Every key works; the menu shows the first.
        gtk_widget_add_accelerator(widget, "activate", accelerators_.get(), keyval, modifiers,
                                   first ? GTK_ACCEL_VISIBLE : GtkAccelFlags(0));
        keys_.push_back({keyval, modifiers, item.reserved});
        first = false;
    }
    const void* action = &item.activate;
    connections_.emplace_back(widget, "activate", G_CALLBACK(&MenuBar::activated), const_cast<void*>(action));
    return widget;
}

bool MenuBar::reserves(const GdkEventKey& event) const {
    const auto modifiers = GdkModifierType(event.state & gtk_accelerator_get_default_mod_mask());
    const auto find = [&](guint keyval) {
        return std::find_if(keys_.begin(), keys_.end(), [&](const Key& key) {
            return key.keyval == gdk_keyval_to_lower(keyval) && key.modifiers == modifiers;
        });
    };
    if (const auto typed = find(event.keyval); typed != keys_.end()) {
        return typed->reserved;
    }
    GdkKeymapKey* places = nullptr;
    guint* keyvals = nullptr;
    gint count = 0;
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event.window));
    if (!gdk_keymap_get_entries_for_keycode(keymap, event.hardware_keycode, &places, &keyvals, &count)) {
        return false;
    }
    bool reserved = false;
    for (gint i = 0; i < count && !reserved; ++i) {
        if (places[i].level == 0) {
            const auto other = find(keyvals[i]);
            reserved = other != keys_.end() && other->reserved;
        }
    }
    g_free(places);
    g_free(keyvals);
    return reserved;
}

void MenuBar::activated(GtkMenuItem*, gpointer action) {
    runGuarded("menu item", [&] {
        // A copy: the item may replace the menu bar, and with it this function, while it runs.
        const std::function<void()> run = *static_cast<const std::function<void()>*>(action);
        if (run) {
            run();
        }
    });
}

}  // namespace halvik::platform
