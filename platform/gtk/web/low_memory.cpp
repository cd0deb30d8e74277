#include "platform/gtk/web/low_memory.h"

#include <utility>

namespace halvik::platform {

LowMemoryWatch::LowMemoryWatch(std::function<void(int level)> warned)
    : warned_(std::move(warned)), monitor_(g_memory_monitor_dup_default()) {
    if (monitor_) {
        connection_.emplace(monitor_.get(), "low-memory-warning", G_CALLBACK(&LowMemoryWatch::onWarning),
                            this);
    }
}

void LowMemoryWatch::onWarning(GMemoryMonitor*, GMemoryMonitorWarningLevel level, gpointer self) {
    runGuarded("low-memory-warning", [&] { static_cast<LowMemoryWatch*>(self)->warned_(int(level)); });
}

}  // namespace halvik::platform
