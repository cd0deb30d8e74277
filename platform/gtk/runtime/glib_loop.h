// The GLib main-context implementation of Clock and MainQueue: idle and timeout sources for posted
// work, a repeating timeout for timers, g_unix_signal_add for SIGTERM. Each source owns its
// std::function and frees it through GLib's destroy notify.
#pragma once

#include "platform/platform.h"

namespace halvik::platform {

class GLibClock final : public Clock {
  public:
    double now() override;
    void sleep(double seconds) override;
};

class GLibMainQueue final : public MainQueue {
  public:
    void post(Task task) override;
    void postAfter(double seconds, Task task) override;
    std::unique_ptr<Timer> repeat(double intervalSeconds, Task tick) override;
    std::unique_ptr<SignalWatch> onSigterm(Task handler) override;
};

}  // namespace halvik::platform
