// The reference for bench/run: a plain GTK 3 window holding one WebKitGTK view that loads the URL it is
// given, at the shell's default content size, and nothing else but what a browser must do for a page's
// window.open: a window of its own for the new view, at the size the page asked, shown when WebKit says
// so and destroyed when the page closes it. SIGTERM ends it cleanly.
//   bare-webview URL
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

GtkWidget* windowFor(GtkWidget* view, int width, int height) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    gtk_container_add(GTK_CONTAINER(window), view);
    return window;
}

void showPopup(WebKitWebView* view, gpointer) {
    GdkRectangle geometry{0, 0, 0, 0};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &geometry);
    GtkWidget* window = windowFor(GTK_WIDGET(view), geometry.width > 0 ? geometry.width : 800,
                                  geometry.height > 0 ? geometry.height : 600);
    gtk_widget_show_all(window);
}

void closePopup(WebKitWebView* view, gpointer) {
    GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (GTK_IS_WINDOW(window)) {
        gtk_widget_destroy(window);
    }
}

GtkWidget* createPopup(WebKitWebView* opener, WebKitNavigationAction*, gpointer) {
    GtkWidget* view = webkit_web_view_new_with_related_view(opener);
    g_signal_connect(view, "ready-to-show", G_CALLBACK(showPopup), nullptr);
    g_signal_connect(view, "close", G_CALLBACK(closePopup), nullptr);
    return view;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bare-webview URL\n");
        return 2;
    }
    // BARE_SANDBOX=1: the page's process under bubblewrap, as the shell runs it, for a like-for-like start.
    if (const char* sandbox = g_getenv("BARE_SANDBOX"); sandbox != nullptr && g_str_equal(sandbox, "1")) {
        webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), TRUE);
    }
    GtkWidget* view = webkit_web_view_new();
    GtkWidget* window = windowFor(view, 1320, 880);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(createPopup), nullptr);
    g_unix_signal_add(
        SIGTERM,
        [](gpointer) -> gboolean {
            gtk_main_quit();
            return G_SOURCE_REMOVE;
        },
        nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
