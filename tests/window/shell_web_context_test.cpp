// The desktop's one web context and the windows that come and go: its notices (here the desktop's
// low-memory warning, which can come at any time) reach the windows open at the time, and never one that
// has gone with its listeners (AddressSanitizer catches a call into those).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <memory>

#include "platform/glib_ptr.h"
#include "platform/gtk/runtime/gtk_desktop.h"
#include "platform/gtk/web/web_context.h"
#include "tests/test_support.h"
#include "tests/window/recording_events.h"

namespace halvik {
namespace {

using testing::RecordingEvents;

// The desktop's memory monitor warns, as low-memory-monitor makes it do.
void warnLowMemory(GMemoryMonitorWarningLevel level) {
    const platform::GObjectPtr<GMemoryMonitor> monitor(g_memory_monitor_dup_default());
    ASSERT_TRUE(monitor) << "GIO has no memory monitor";
    g_signal_emit_by_name(monitor.get(), "low-memory-warning", level);
}

long lowMemoryNotices(const RecordingEvents& events, int level) {
    return std::count(events.notices.begin(), events.notices.end(), platform::lowMemoryNotice(level));
}

TEST(ShellWebContext, NoticesReachTheWindowsOpenAtTheTimeAndNoneThatHasGone) {
    testing::TempDir temp;
    platform::GtkDesktop desktop(nullptr, temp / "settings.ini");
    const platform::WindowSettings settings{.title = "Halvik CRM", .contentWidth = 600, .contentHeight = 400};

    auto gone = std::make_unique<RecordingEvents>();
    auto window = desktop.createWindow(settings, {}, gone->listeners());
    window.reset();
    gone.reset();

    RecordingEvents second;
    RecordingEvents third;
    auto secondWindow = desktop.createWindow(settings, {}, second.listeners());
    auto thirdWindow = desktop.createWindow(settings, {}, third.listeners());
    warnLowMemory(G_MEMORY_MONITOR_WARNING_LEVEL_CRITICAL);
    EXPECT_EQ(lowMemoryNotices(second, 255), 1);
    EXPECT_EQ(lowMemoryNotices(third, 255), 1);

    // The listener lives on, its window does not: nothing more for it.
    secondWindow.reset();
    warnLowMemory(G_MEMORY_MONITOR_WARNING_LEVEL_MEDIUM);
    EXPECT_EQ(lowMemoryNotices(second, 100), 0);
    EXPECT_EQ(lowMemoryNotices(third, 100), 1);
}

}  // namespace
}  // namespace halvik
