#include "tests/window/x_session.h"

#include <signal.h>

#include <chrono>
#include <vector>

namespace halvik::testing {

bool runUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Wakes the loop now and then so that the deadline is seen even when nothing else happens.
    const guint wake = g_timeout_add(
        10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool held = done();
    while (!held && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
        held = done();
    }
    g_source_remove(wake);
    return held;
}

bool xdotool(std::initializer_list<std::string> arguments) {
    std::vector<const char*> argv{"xdotool"};
    for (const auto& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    argv.push_back(nullptr);
    GPid pid = 0;
    GError* error = nullptr;
    const auto flags = GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD);
    if (!g_spawn_async(nullptr, const_cast<gchar**>(argv.data()), nullptr, flags, nullptr, nullptr, &pid,
                       &error)) {
        g_printerr("xdotool: %s\n", error->message);
        g_error_free(error);
        return false;
    }
    // The main loop keeps running meanwhile, so the window sees each event as it comes, as it would
    // with a real pointer.
    struct Exit {
        bool done = false;
        gint status = -1;
    } exit;
    const guint watch = g_child_watch_add(
        pid,
        [](GPid child, gint status, gpointer data) {
            auto* result = static_cast<Exit*>(data);
            result->done = true;
            result->status = status;
            g_spawn_close_pid(child);
        },
        &exit);
    if (!runUntil([&] { return exit.done; })) {
        ::kill(pid, SIGKILL);
        if (!runUntil([&] { return exit.done; }, 5)) {
            g_source_remove(watch);  // it points at this frame's `exit`
        }
        return false;
    }
    return g_spawn_check_wait_status(exit.status, nullptr);
}

bool clickAt(int x, int y, int count) {
    return xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "--repeat",
                    std::to_string(count), "--delay", "60", "1"});
}

Point onScreen(GtkWidget* widget, int x, int y) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    int inToplevelX = 0;
    int inToplevelY = 0;
    gtk_widget_translate_coordinates(widget, toplevel, x, y, &inToplevelX, &inToplevelY);
    int originX = 0;
    int originY = 0;
    gdk_window_get_origin(gtk_widget_get_window(toplevel), &originX, &originY);
    return {originX + inToplevelX, originY + inToplevelY};
}

}  // namespace halvik::testing
