// The strip under X with a window manager: the window buttons follow the desktop's button layout as it
// changes, the menus keep beside them, the page reads the strip's free band from its root element at every
// layout and zoom, and the buttons carry their names for screen readers.
#include "platform/gtk/window/drag_strip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/window/shown_window.h"

namespace halvik {
namespace {

using platform::Rect;
using platform::WindowButton;
using testing::runUntil;

// Writes the strip's free band, as its root element's properties give it, into its title: first before
// anything else has run, then at each change.
constexpr const char* kBandPage =
    "<!doctype html><body><script>function show(){const s=getComputedStyle(document.documentElement),"
    "v=n=>s.getPropertyValue('--titlebar-area-'+n).trim();"
    "document.title='band '+['x','y','width','height'].map(v).join(' ')}"
    "show();new MutationObserver(show).observe(document.documentElement,{attributes:true})</script>";

std::string bandTitle(const Rect& band, double zoom = 1) {
    auto css = [&](int pixels) {
        const double value = std::round(pixels / zoom * 100) / 100;
        char text[32];
        std::snprintf(text, sizeof text, "%gpx", value);
        return std::string(text);
    };
    return "band " + css(band.x) + " " + css(band.y) + " " + css(band.width) + " " + css(band.height);
}

class DragStripTest : public testing::ShownWindow {
  protected:
    void SetUp() override {
        ShownWindow::SetUp();
        gchar* layout = nullptr;
        g_object_get(settings(), "gtk-decoration-layout", &layout, nullptr);
        before_.reset(layout);
        window().setMenuBar({{"Правка", {}}, {"Вид", {}}});
    }
    // The setting is the screen's, shared by every test in this process.
    void TearDown() override { g_object_set(settings(), "gtk-decoration-layout", before_.get(), nullptr); }

    GtkSettings* settings() { return gtk_widget_get_settings(widget()); }
    const platform::DragStrip& strip() { return window().strip(); }
    GtkWidget* button(WindowButton which) { return strip().button(which); }
    // Where `child` lies across the strip: its left and right ends.
    std::pair<int, int> across(GtkWidget* child) {
        int x = 0;
        gtk_widget_translate_coordinates(child, strip().widget(), 0, 0, &x, nullptr);
        return {x, x + gtk_widget_get_allocated_width(child)};
    }

    platform::GCharPtr before_;
};

TEST_F(DragStripTest, ButtonsFollowTheDesktopsLayoutWithTheMenusBesideThemAndThePageKnowsTheBand) {
    const WindowButton close = WindowButton::Close;
    const WindowButton minimize = WindowButton::Minimize;
    const WindowButton maximize = WindowButton::Maximize;
    const struct {
        const char* layout;
        std::vector<WindowButton> left;
        std::vector<WindowButton> right;
    } cases[] = {
        {"close,minimize,maximize:", {close, minimize, maximize}, {}},
        {":minimize,maximize,close", {}, {minimize, maximize, close}},
        {"appmenu:close", {}, {close}},
        {"maximize,close:minimize", {maximize, close}, {minimize}},
    };
    webView().loadHtml(kBandPage);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        g_object_set(settings(), "gtk-decoration-layout", c.layout, nullptr);
        GtkWidget* menus = strip().menuSlot();
        // Laid out again: the last button in place and the menus after the left end's.
        auto laidOut = [&] {
            const auto& last = c.right.empty() ? c.left.back() : c.right.back();
            const int stripWidth = gtk_widget_get_allocated_width(strip().widget());
            return gtk_widget_get_mapped(button(last)) &&
                   (c.right.empty() ? across(menus).first > across(button(last)).second
                                    : across(button(last)).second > stripWidth - 20);
        };
        ASSERT_TRUE(runUntil(laidOut));
        int from = 0;
        for (const auto* side : {&c.left, &c.right}) {
            for (const WindowButton which : *side) {
                ASSERT_TRUE(gtk_widget_get_mapped(button(which))) << int(which);
                EXPECT_GE(across(button(which)).first, from) << int(which);
                from = across(button(which)).second;
            }
            if (side == &c.left) {
                // The menus: 12 pixels after the left end's last button, or at the strip's edge (its margin).
                EXPECT_EQ(across(menus).first, c.left.empty() ? 8 : from + 12);
                from = across(menus).second;
            }
        }
        for (const WindowButton which : {close, minimize, maximize}) {
            const bool named = std::count(c.left.begin(), c.left.end(), which) +
                               std::count(c.right.begin(), c.right.end(), which);
            EXPECT_EQ(gtk_widget_get_mapped(button(which)), named) << int(which);
        }
        // The band: from the menus' end to the right end's first button (or the strip's end), all 44 high.
        const int stripWidth = gtk_widget_get_allocated_width(strip().widget());
        const int rightStart = c.right.empty() ? stripWidth : across(button(c.right.front())).first;
        const Rect band{across(menus).second, 0, rightStart - across(menus).second, 44};
        EXPECT_EQ(strip().freeBand(), band);
        EXPECT_TRUE(runUntil([&] { return title() == bandTitle(band); }))
            << title() << " vs " << bandTitle(band);
    }
}

TEST_F(DragStripTest, APageHasTheBandBeforeItsScriptsAndInItsOwnPixelsAtAnyZoom) {
    g_object_set(settings(), "gtk-decoration-layout", "close,minimize,maximize:", nullptr);
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(strip().closeButton()); }));
    ASSERT_TRUE(runUntil([&] { return strip().freeBand().x > 100; }));
    const Rect band = strip().freeBand();
    // Its first title comes from the script's first run, at the document's start.
    load(kBandPage, bandTitle(band));
    webView().setZoom(1.25);
    EXPECT_TRUE(runUntil([&] { return title() == bandTitle(band, 1.25); })) << title();
    load(kBandPage, bandTitle(band, 1.25));  // and the next document has it at its start
    webView().setZoom(1);
    EXPECT_TRUE(runUntil([&] { return title() == bandTitle(band); })) << title();
}

TEST(DragStripNamesTest, ButtonsAreNamedForScreenReadersAndInTooltips) {
    const platform::GObjectPtr<GtkWidget> window(
        GTK_WIDGET(g_object_ref_sink(gtk_window_new(GTK_WINDOW_TOPLEVEL))));
    const platform::DragStrip strip(GTK_WINDOW(window.get()), {"Закрыть", "Свернуть", "Развернуть"});
    const std::pair<GtkWidget*, const char*> buttons[] = {{strip.closeButton(), "Закрыть"},
                                                          {strip.minimizeButton(), "Свернуть"},
                                                          {strip.maximizeButton(), "Развернуть"}};
    for (const auto& [button, name] : buttons) {
        EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(button)), name);
        const platform::GCharPtr tooltip(gtk_widget_get_tooltip_text(button));
        EXPECT_STREQ(tooltip.get(), name);
    }
    gtk_widget_destroy(window.get());
}

}  // namespace
}  // namespace halvik
