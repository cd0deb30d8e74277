// The desktop's low-memory warnings, handed on as they come. They come from GLib's memory monitor: the
// low-memory-monitor service on the system bus (the portal inside a sandbox), which watches the kernel's
// memory pressure itself. Nothing polls here; where the desktop has no such service, no warning ever
// comes. Main thread only.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>

#include "platform/glib_ptr.h"
#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

class LowMemoryWatch {
  public:
    // `warned` gets the warning's level: 50 low, 100 medium, 255 critical (GMemoryMonitorWarningLevel).
    explicit LowMemoryWatch(std::function<void(int level)> warned);
    LowMemoryWatch(const LowMemoryWatch&) = delete;
    LowMemoryWatch& operator=(const LowMemoryWatch&) = delete;

  private:
    static void onWarning(GMemoryMonitor* monitor, GMemoryMonitorWarningLevel level, gpointer self);

    std::function<void(int)> warned_;
    GObjectPtr<GMemoryMonitor> monitor_;
    std::optional<SignalConnection> connection_;
};

}  // namespace halvik::platform
