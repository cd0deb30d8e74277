// The desktop's low-memory warnings reach the shell: a stand-in for the low-memory-monitor service on a
// private bus that the test makes the system bus, and the line the log gets for each level.
#include "platform/gtk/web/low_memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gtk/web/web_context.h"
#include "tests/test_support.h"

namespace halvik::platform {
namespace {

// A bus daemon of the test's own, ended when the test ends.
class PrivateBus {
  public:
    PrivateBus() {
        GError* error = nullptr;
        daemon_.reset(g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error, "dbus-daemon", "--session",
                                       "--nofork", "--print-address=1", nullptr));
        if (!daemon_) {
            ADD_FAILURE() << "dbus-daemon (package dbus) cannot start: " << error->message;
            g_error_free(error);
            return;
        }
        GObjectPtr<GDataInputStream> out(
            g_data_input_stream_new(g_subprocess_get_stdout_pipe(daemon_.get())));
        GCharPtr line(g_data_input_stream_read_line(out.get(), nullptr, nullptr, nullptr));
        if (line) {
            address = line.get();
        }
    }
    ~PrivateBus() {
        if (daemon_) {
            g_subprocess_force_exit(daemon_.get());
            g_subprocess_wait(daemon_.get(), nullptr, nullptr);
        }
    }

    std::string address;

  private:
    GObjectPtr<GSubprocess> daemon_;
};

TEST(LowMemoryWatch, HandsOnTheWarningsOfTheDesktopsMonitorWithTheirLevel) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.empty()) << "the private bus gave no address";
    // GLib's monitor looks for the service on the system bus, which is this one from now on.
    g_setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address.c_str(), TRUE);

    GError* error = nullptr;
    GObjectPtr<GDBusConnection> service(g_dbus_connection_new_for_address_sync(
        bus.address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error));
    ASSERT_TRUE(service) << error->message;
    GVariant* owned = g_dbus_connection_call_sync(
        service.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.LowMemoryMonitor", 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr, &error);
    ASSERT_NE(owned, nullptr) << error->message;
    g_variant_unref(owned);

    std::vector<int> levels;
    const LowMemoryWatch watch([&](int level) { levels.push_back(level); });
    // The monitor finds the service on its own time; the service warns until it is heard.
    auto warn = [&](guint8 level) {
        g_dbus_connection_emit_signal(service.get(), nullptr, "/org/freedesktop/LowMemoryMonitor",
                                      "org.freedesktop.LowMemoryMonitor", "LowMemoryWarning",
                                      g_variant_new("(y)", level), nullptr);
    };
    ASSERT_TRUE(testing::waitUntil([&] {
        if (levels.empty()) {
            warn(100);
            g_usleep(50'000);
        }
        return !levels.empty();
    }));
    warn(255);
    ASSERT_TRUE(testing::waitUntil([&] { return levels.back() == 255; }));
    for (size_t i = 0; i + 1 < levels.size(); ++i) {
        EXPECT_EQ(levels[i], 100);
    }
}

TEST(LowMemoryWatch, TheLogNamesTheLevel) {
    const struct {
        int level;
        const char* name;
    } cases[] = {{50, "(low)"}, {100, "(medium)"}, {255, "(critical)"}, {0, "(low)"}};
    for (const auto& c : cases) {
        const std::string notice = lowMemoryNotice(c.level);
        EXPECT_NE(notice.find(c.name), std::string::npos) << c.level << ": " << notice;
        EXPECT_NE(notice.find("memory cache was emptied"), std::string::npos) << notice;
    }
}

}  // namespace
}  // namespace halvik::platform
