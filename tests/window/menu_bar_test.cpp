// The window's menu bar under X with a window manager: what it shows in the strip, its keys (the page sees
// them first and keeps what it handles, but not a reserved item's), replacing it, and the editing commands
// its Edit menu runs in the page.
#include "platform/gtk/dialogs/menu_bar.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "tests/window/shown_window.h"

namespace halvik {
namespace {

using platform::EditCommand;
using platform::Menu;
using platform::MenuItem;
using testing::clickAt;
using testing::onScreen;
using testing::runUntil;

// The menus the controller passes, each item counting its runs; the Edit items also edit the page.
std::vector<Menu> crmMenus(std::map<std::string, int>& runs, platform::WebView& web) {
    auto item = [&](const std::string& title, std::vector<std::string> keys, bool reserved = false) {
        return MenuItem{title, std::move(keys), [&runs, title] { ++runs[title]; }, reserved};
    };
    auto edit = [&](const std::string& title, std::vector<std::string> keys, EditCommand command) {
        return MenuItem{title, std::move(keys), [&runs, &web, title, command] {
                            ++runs[title];
                            web.edit(command);
                        }};
    };
    const MenuItem separator;
    return {
        {"Halvik CRM",
         {item("Скрыть Halvik CRM", {"<Control>h"}), separator,
          item("Закрыть Halvik CRM", {"<Control>q"}, true)}},
        {"Правка",
         {edit("Undo", {"<Control>z"}, EditCommand::Undo),
          edit("Redo", {"<Control><Shift>z"}, EditCommand::Redo), separator,
          edit("Cut", {"<Control>x"}, EditCommand::Cut), edit("Copy", {"<Control>c"}, EditCommand::Copy),
          edit("Paste", {"<Control>v"}, EditCommand::Paste),
          edit("Select All", {"<Control>a"}, EditCommand::SelectAll)}},
        {"Вид",
         {item("Back", {"<Control>bracketleft", "<Alt>Left"}),
          item("Forward", {"<Control>bracketright", "<Alt>Right"}), item("Reload", {"<Control>r", "F5"}),
          item("Home", {"<Control><Shift>h"})}},
        {"Окно",
         {item("Minimize", {"<Control>m"}), item("Close Window", {"<Control>w"}, true),
          item("Show CRM Window", {"<Control>0"}, true), item("Enter Full Screen", {"F11"}, true)}},
    };
}

std::vector<GtkWidget*> children(GtkWidget* container) {
    GList* list = gtk_container_get_children(GTK_CONTAINER(container));
    std::vector<GtkWidget*> result;
    for (GList* at = list; at != nullptr; at = at->next) {
        result.push_back(GTK_WIDGET(at->data));
    }
    g_list_free(list);
    return result;
}

// A page that writes every key it sees (modifiers alone aside) and its field's value into its title; with
// `keep`, it keeps every key (preventDefault).
std::string keyPage(bool keep = false) {
    return std::string(
               "<!doctype html><body><input id=f style=\"margin-top:100px\"><script>var seen=[];"
               "addEventListener('keydown',e=>{if(['Control','Shift','Alt'].includes(e.key))return;") +
           (keep ? "e.preventDefault();" : "") +
           "seen.push((e.ctrlKey?'ctrl+':'')+(e.shiftKey?'shift+':'')+e.key.toLowerCase());"
           "document.title='keys '+seen.join(',')});"
           "f.addEventListener('input',()=>{document.title='value "
           "['+f.value+']'});document.title='ready'</script>";
}

// How the window's accelerator groups hold `key` for `item`: shown in the menu, working but not shown, or
// not at all.
enum Accelerator { kNone, kShown, kHidden };

Accelerator acceleratorOf(GtkWindow* window, GtkWidget* item, const std::string& key) {
    guint keyval = 0;
    GdkModifierType modifiers = GdkModifierType(0);
    gtk_accelerator_parse(key.c_str(), &keyval, &modifiers);
    for (GSList* group = gtk_accel_groups_from_object(G_OBJECT(window)); group != nullptr;
         group = group->next) {
        guint count = 0;
        GtkAccelGroupEntry* entries =
            gtk_accel_group_query(GTK_ACCEL_GROUP(group->data), keyval, modifiers, &count);
        GList* closures = gtk_widget_list_accel_closures(item);
        for (guint e = 0; e < count; ++e) {
            if (g_list_find(closures, entries[e].closure) != nullptr) {
                g_list_free(closures);
                return (entries[e].key.accel_flags & GTK_ACCEL_VISIBLE) != 0 ? kShown : kHidden;
            }
        }
        g_list_free(closures);
    }
    return kNone;
}

class MenuBarTest : public testing::ShownWindow {
  protected:
    void SetUp() override {
        ShownWindow::SetUp();
        load(keyPage(), "ready");
        window().setMenuBar(crmMenus(runs_, webView()));
        ASSERT_TRUE(runUntil([&] {
            return bar() != nullptr && gtk_widget_get_mapped(bar()) &&
                   gtk_widget_get_allocated_height(bar()) > 1;
        }));
        gtk_widget_grab_focus(webView().widget());
    }

    GtkWidget* slot() { return window().strip().menuSlot(); }
    GtkWidget* bar() {
        const auto inSlot = children(slot());
        return inSlot.size() == 1 ? inSlot.front() : nullptr;
    }
    GtkWidget* titleItem(const std::string& title) {
        for (GtkWidget* item : children(bar())) {
            if (title == gtk_menu_item_get_label(GTK_MENU_ITEM(item))) {
                return item;
            }
        }
        return nullptr;
    }
    bool key(const std::string& keys) { return testing::xdotool({"key", "--clearmodifiers", keys}); }

    std::map<std::string, int> runs_;
};

TEST_F(MenuBarTest, ShowsTheMenusInOrderInTheStripWithTheFirstKeyOfEachItem) {
    std::map<std::string, int> unused;
    const auto model = crmMenus(unused, webView());
    const auto titles = children(bar());
    ASSERT_EQ(titles.size(), model.size());
    for (std::size_t m = 0; m < model.size(); ++m) {
        SCOPED_TRACE(model[m].title);
        EXPECT_EQ(gtk_menu_item_get_label(GTK_MENU_ITEM(titles[m])), model[m].title);
        const auto items = children(gtk_menu_item_get_submenu(GTK_MENU_ITEM(titles[m])));
        ASSERT_EQ(items.size(), model[m].items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const MenuItem& expected = model[m].items[i];
            if (expected.title.empty()) {
                EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(items[i])) << i;
                continue;
            }
            EXPECT_EQ(gtk_menu_item_get_label(GTK_MENU_ITEM(items[i])), expected.title);
            for (std::size_t k = 0; k < expected.keys.size(); ++k) {
                EXPECT_EQ(acceleratorOf(gtkWindow(), items[i], expected.keys[k]), k == 0 ? kShown : kHidden)
                    << expected.title << " " << expected.keys[k];
            }
        }
    }

    // After the buttons of the strip's left end (at its edge when the desktop puts none there),
    // vertically centred in the strip.
    GtkWidget* strip = window().strip().widget();
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(bar(), strip, 0, 0, &x, &y);
    const auto& leftEnd = window().strip().layout().start;
    if (leftEnd.empty()) {
        EXPECT_EQ(x, 8);
    } else {
        GtkWidget* lastButton = window().strip().button(leftEnd.back());
        int buttonX = 0;
        gtk_widget_translate_coordinates(lastButton, strip, 0, 0, &buttonX, nullptr);
        EXPECT_GT(x, buttonX + gtk_widget_get_allocated_width(lastButton));
    }
    const int height = gtk_widget_get_allocated_height(bar());
    EXPECT_GT(height, 0);
    EXPECT_LE(std::abs(2 * y + height - platform::DragStrip::kHeight), 1) << y << " + " << height;

    // No background of its own: beside a title's text it looks like the empty strip.
    GtkWidget* first = titles.front();
    const auto besideTitle = onScreen(first, 2, gtk_widget_get_allocated_height(first) / 2);
    const auto emptyStrip = onScreen(strip, gtk_widget_get_allocated_width(strip) - 40, besideTitle.y);
    EXPECT_TRUE(runUntil([&] {
        return testing::screenPixel(besideTitle.x, besideTitle.y) ==
               testing::screenPixel(emptyStrip.x, emptyStrip.y);
    })) << std::hex
        << testing::screenPixel(besideTitle.x, besideTitle.y) << " vs "
        << testing::screenPixel(emptyStrip.x, emptyStrip.y);
    EXPECT_TRUE(testing::screenshot("menu-bar.png"));

    // A click on a title opens its menu, a click on an item runs it and closes the menu.
    GtkWidget* view = titleItem("Вид");
    const auto viewTitle = onScreen(view, 10, gtk_widget_get_allocated_height(view) / 2);
    ASSERT_TRUE(clickAt(viewTitle.x, viewTitle.y));
    GtkWidget* viewMenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(view));
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(viewMenu); }));
    EXPECT_TRUE(testing::screenshot("menu-open.png"));
    GtkWidget* reload = children(viewMenu)[2];
    const auto reloadPoint = onScreen(reload, 20, gtk_widget_get_allocated_height(reload) / 2);
    ASSERT_TRUE(clickAt(reloadPoint.x, reloadPoint.y));
    EXPECT_TRUE(runUntil([&] { return runs_["Reload"] == 1 && !gtk_widget_get_mapped(viewMenu); }));
    EXPECT_EQ(window().frame().y, (1000 - 640) / 2);  // no click on the bar moved the window
}

// The page leaves every key: each reaches it first and then runs its item, once (a reserved item's too,
// though its key comes back from the page after the item ran). WebKit never gives arrow keys back, so
// Alt+Left and Alt+Right go to the menu first and the page does not see them.
TEST_F(MenuBarTest, EveryKeyReachesThePageAndThenRunsItsItemOnce) {
    const std::pair<const char*, const char*> cases[] = {
        {"ctrl+r", "Reload"},         {"F5", "Reload"},           {"ctrl+shift+h", "Home"},
        {"F11", "Enter Full Screen"}, {"ctrl+w", "Close Window"}, {"ctrl+0", "Show CRM Window"},
        {"ctrl+bracketleft", "Back"}, {"alt+Left", "Back"},       {"alt+Right", "Forward"},
        {"ctrl+m", "Minimize"},
    };
    std::map<std::string, int> expected;
    for (const auto& [keys, item] : cases) {
        ++expected[item];
        ASSERT_TRUE(key(keys));
        EXPECT_TRUE(runUntil([&] { return runs_[item] == expected[item]; })) << keys << " " << runs_[item];
    }
    // Keys the menus do not name reach the page too, and arrive after everything sent before them.
    ASSERT_TRUE(key("ctrl+f"));
    ASSERT_TRUE(key("ctrl+g"));
    EXPECT_TRUE(runUntil([&] {
        return title() == "keys ctrl+r,f5,ctrl+shift+h,f11,ctrl+w,ctrl+0,ctrl+[,ctrl+m,ctrl+f,ctrl+g";
    })) << title();
    std::erase_if(runs_, [](const auto& run) { return run.second == 0; });
    EXPECT_EQ(runs_, expected);  // Ctrl+Shift+H is not Ctrl+H, nothing ran twice
}

// F10, GTK's key for the menu bar, reaches the page first; left by the page, it opens the first menu for
// the keyboard, and Escape closes it. A page that keeps F10 keeps the menus closed.
TEST_F(MenuBarTest, F10OpensTheFirstMenuOnceThePageLeavesIt) {
    GtkWidget* first = children(bar()).front();
    GtkWidget* menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(first));
    ASSERT_TRUE(key("F10"));
    EXPECT_TRUE(runUntil([&] { return title() == "keys f10"; })) << title();
    EXPECT_TRUE(runUntil([&] { return gtk_widget_get_mapped(menu); })) << "no menu opened";
    ASSERT_TRUE(key("Escape"));
    EXPECT_TRUE(runUntil([&] { return !gtk_widget_get_mapped(menu); })) << "the menu stayed open";

    load(keyPage(true), "ready");
    gtk_widget_grab_focus(webView().widget());
    ASSERT_TRUE(key("F10"));
    ASSERT_TRUE(key("ctrl+g"));
    EXPECT_TRUE(runUntil([&] { return title() == "keys f10,ctrl+g"; })) << title();
    EXPECT_FALSE(gtk_widget_get_mapped(menu)) << "a menu opened on the page's own F10";
}

// A page that keeps every key keeps the menus' keys from them, but not the reserved items' keys.
TEST_F(MenuBarTest, APageKeepsTheKeysItHandlesButNotAReservedItemsKeys) {
    load(keyPage(true), "ready");
    gtk_widget_grab_focus(webView().widget());
    for (const char* keys :
         {"ctrl+r", "F5", "ctrl+z", "ctrl+h", "F11", "ctrl+w", "ctrl+0", "ctrl+q", "ctrl+g"}) {
        ASSERT_TRUE(key(keys));
    }
    EXPECT_TRUE(runUntil([&] {
        return title() == "keys ctrl+r,f5,ctrl+z,ctrl+h,f11,ctrl+w,ctrl+0,ctrl+q,ctrl+g";
    })) << title();
    std::erase_if(runs_, [](const auto& run) { return run.second == 0; });
    EXPECT_EQ(runs_, (std::map<std::string, int>{{"Enter Full Screen", 1},
                                                 {"Close Window", 1},
                                                 {"Show CRM Window", 1},
                                                 {"Закрыть Halvik CRM", 1}}));
}

// A key press as X gives it: `keyval` from the physical key that gives `latin` in the Latin layout.
GdkEventKey pressOf(GdkWindow* window, guint keyval, guint latin, guint state) {
    GdkKeymapKey* places = nullptr;
    gint count = 0;
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_window_get_display(window)), latin,
                                      &places, &count);
    GdkEventKey event{};
    event.type = GDK_KEY_PRESS;
    event.window = window;
    event.keyval = keyval;
    event.state = state;
    event.hardware_keycode = count > 0 ? guint16(places[0].keycode) : 0;
    g_free(places);
    return event;
}

// Which presses choose a reserved item: by the key typed, or, in another layout (Ctrl+Й), by the same
// physical key's Latin letter, as GTK activates the accelerator itself.
TEST_F(MenuBarTest, ReservedKeysAreKnownInEveryLayout) {
    std::map<std::string, int> unused;
    const platform::MenuBar bar(gtkWindow(), crmMenus(unused, webView()));
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(gtkWindow()));
    struct Case {
        guint keyval;
        guint latin;
        guint state;
        bool reserved;
    };
    const Case cases[] = {
        {GDK_KEY_q, GDK_KEY_q, GDK_CONTROL_MASK, true},
        {GDK_KEY_Cyrillic_shorti, GDK_KEY_q, GDK_CONTROL_MASK, true},
        {GDK_KEY_q, GDK_KEY_q, GDK_CONTROL_MASK | GDK_MOD2_MASK, true},  // Num Lock on
        {GDK_KEY_q, GDK_KEY_q, 0, false},
        {GDK_KEY_Q, GDK_KEY_q, GDK_CONTROL_MASK | GDK_SHIFT_MASK, false},
        {GDK_KEY_F11, GDK_KEY_F11, 0, true},
        {GDK_KEY_w, GDK_KEY_w, GDK_CONTROL_MASK, true},
        {GDK_KEY_0, GDK_KEY_0, GDK_CONTROL_MASK, true},
        {GDK_KEY_z, GDK_KEY_z, GDK_CONTROL_MASK, false},
        {GDK_KEY_Cyrillic_ya, GDK_KEY_z, GDK_CONTROL_MASK, false},
        {GDK_KEY_r, GDK_KEY_r, GDK_CONTROL_MASK, false},
    };
    for (const auto& c : cases) {
        const GdkEventKey event = pressOf(window, c.keyval, c.latin, c.state);
        ASSERT_NE(event.hardware_keycode, 0) << gdk_keyval_name(c.latin);
        EXPECT_EQ(bar.reserves(event), c.reserved) << gdk_keyval_name(c.keyval) << " state " << c.state;
    }
}

TEST_F(MenuBarTest, EditMenuKeysEditTheFocusedField) {
    const auto field = onScreen(webView().widget(), 30, 110);
    ASSERT_TRUE(clickAt(field.x, field.y));
    // Two steps to undo: moving the caret ends the first.
    ASSERT_TRUE(testing::xdotool({"type", "--delay", "20", "hello"}));
    ASSERT_TRUE(key("Left"));
    ASSERT_TRUE(key("Right"));
    ASSERT_TRUE(testing::xdotool({"type", "--delay", "20", "abc"}));
    ASSERT_TRUE(runUntil([&] { return title() == "value [helloabc]"; })) << title();
    // Undo and Redo come back from the page and run their items (counted), once; the field keeps Ctrl+A,
    // X, C and V, which WebKit's own key bindings run.
    const std::pair<const char*, const char*> steps[] = {
        {"ctrl+z", "value [hello]"},
        {"ctrl+shift+z", "value [helloabc]"},
        {"ctrl+a", nullptr},
        {"ctrl+x", "value []"},
        {"ctrl+v", "value [helloabc]"},
        {"ctrl+a", nullptr},
        {"ctrl+c", nullptr},
        {"End", nullptr},
        {"ctrl+v", "value [helloabchelloabc]"},
    };
    for (const auto& [keys, value] : steps) {
        ASSERT_TRUE(key(keys));
        if (value != nullptr) {
            EXPECT_TRUE(runUntil([&] { return title() == value; })) << keys << ": " << title();
        }
    }
    std::erase_if(runs_, [](const auto& run) { return run.second == 0; });
    EXPECT_EQ(runs_, (std::map<std::string, int>{{"Undo", 1}, {"Redo", 1}}));
}

TEST_F(MenuBarTest, ASecondMenuBarReplacesTheFirstAndFreesItsFunctions) {
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = held;
    int first = 0;
    window().setMenuBar({{"First", {{"Again", {"<Control>r"}, [held, &first] { ++first; }}}}});
    held.reset();
    int second = 0;
    window().setMenuBar({{"Second", {{"Again", {"<Control>r"}, [&second] { ++second; }}}}});
    EXPECT_TRUE(watch.expired());
    ASSERT_TRUE(runUntil([&] { return bar() != nullptr && gtk_widget_get_mapped(bar()); }));
    ASSERT_EQ(children(bar()).size(), 1u);
    EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(children(bar()).front())), "Second");
    ASSERT_TRUE(key("ctrl+r"));
    ASSERT_TRUE(key("ctrl+f"));  // a barrier: the page sees it after ctrl+r was handled
    ASSERT_TRUE(runUntil([&] { return title() == "keys ctrl+r,ctrl+f"; })) << title();
    EXPECT_EQ(second, 1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(runs_["Reload"], 0);  // the controller's bar is gone with its keys
}

// Presses on a title are the menu's business: the strip below neither maximises nor moves the window.
TEST_F(MenuBarTest, DoubleClickAndDragOnATitleLeaveTheWindowAlone) {
    const platform::Rect before = window().frame();
    GtkWidget* windowTitle = titleItem("Окно");
    const auto point = onScreen(windowTitle, 10, gtk_widget_get_allocated_height(windowTitle) / 2);
    ASSERT_TRUE(clickAt(point.x, point.y, 2));
    ASSERT_TRUE(key("Escape"));
    const std::string x = std::to_string(point.x);
    const std::string y = std::to_string(point.y);
    const std::string x2 = std::to_string(point.x + 200);
    const std::string y2 = std::to_string(point.y + 250);  // below the open menu
    ASSERT_TRUE(testing::xdotool({"mousemove", x, y, "mousedown", "1", "mousemove", x, y2, "sleep", "0.2",
                                  "mousemove", x2, y2, "sleep", "0.2", "mouseup", "1"}));
    ASSERT_TRUE(key("Escape"));
    // A click on the page arrives after the presses on the title have been handled, and the window manager
    // answers a later request only after every earlier one.
    const auto page = onScreen(webView().widget(), 500, 400);
    ASSERT_TRUE(clickAt(page.x, page.y));
    ASSERT_TRUE(key("ctrl+f"));
    ASSERT_TRUE(runUntil([&] { return title().ends_with("ctrl+f"); })) << title();  // maybe after escape
    window().minimize();
    ASSERT_TRUE(runUntil([&] { return (state() & GDK_WINDOW_STATE_ICONIFIED) != 0; }));
    EXPECT_FALSE(gtk_window_is_maximized(gtkWindow()));
    EXPECT_EQ(window().frame(), before);
    EXPECT_TRUE(runs_.empty());  // the release below the menu chose nothing
}

}  // namespace
}  // namespace halvik
