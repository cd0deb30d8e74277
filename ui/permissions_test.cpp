// Permission requests: only the backend's own pages get notifications, everything else is denied with
// one log line naming what was asked; a notification's click brings the window back.
#include "ui/permissions.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/page_rig.h"

namespace halvik {
namespace {

using platform::PermissionKind;
using platform::PermissionRequest;

PermissionRequest asked(PermissionKind kind, std::optional<std::string> page) {
    return {.kind = kind, .pageUrl = std::move(page)};
}

TEST(PermissionGranted, OnlyNotificationsFromTheBackendsOwnPages) {
    struct Case {
        PermissionRequest request;
        bool granted;
    };
    const Case cases[] = {
        {asked(PermissionKind::Notifications, "http://127.0.0.1:8780/"), true},
        {asked(PermissionKind::Notifications, "http://127.0.0.1:8780/deals?id=4#notes"), true},
        // Another port, host spelling, scheme or page: someone else's.
        {asked(PermissionKind::Notifications, "http://127.0.0.1:8781/"), false},
        {asked(PermissionKind::Notifications, "http://localhost:8780/"), false},
        {asked(PermissionKind::Notifications, "https://127.0.0.1:8780/"), false},
        {asked(PermissionKind::Notifications, "http://127.0.0.1.evil.example:8780/"), false},
        {asked(PermissionKind::Notifications, "http://evil.example\\@127.0.0.1:8780/"), false},
        {asked(PermissionKind::Notifications, "about:blank"), false},  // a status page
        {asked(PermissionKind::Notifications, "blob:http://127.0.0.1:8780/2f1e"), false},
        {asked(PermissionKind::Notifications, std::nullopt), false},
        // Nothing else, even from the backend.
        {asked(PermissionKind::Camera, "http://127.0.0.1:8780/"), false},
        {asked(PermissionKind::Microphone, "http://127.0.0.1:8780/"), false},
        {asked(PermissionKind::Location, "http://127.0.0.1:8780/"), false},
        {asked(PermissionKind::Clipboard, "http://127.0.0.1:8780/"), false},
        {asked(PermissionKind::Other, "http://127.0.0.1:8780/"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(permissionGranted(c.request, 8780), c.granted)
            << permissionName(c.request.kind) << " " << c.request.pageUrl.value_or("(none)");
    }
    // The default port of http is written out by nobody: the backend on port 80 is "http://127.0.0.1/".
    EXPECT_TRUE(permissionGranted(asked(PermissionKind::Notifications, "http://127.0.0.1/"), 80));
}

TEST(PermissionDeniedLine, NamesWhatWasAskedAndByWhichPage) {
    struct Case {
        PermissionRequest request;
        std::string line;
    };
    const Case cases[] = {
        {asked(PermissionKind::Camera, "http://127.0.0.1:8780/call"),
         "permission denied: camera, asked by http://127.0.0.1:8780/call"},
        {asked(PermissionKind::CameraAndMicrophone, "http://127.0.0.1:8780/"),
         "permission denied: camera and microphone, asked by http://127.0.0.1:8780/"},
        {asked(PermissionKind::Notifications, "about:blank"),
         "permission denied: notifications, asked by about:blank"},
        {asked(PermissionKind::Location, std::nullopt), "permission denied: location, asked by no page"},
        {asked(PermissionKind::Other, "http://127.0.0.1:8780/"),
         "permission denied: an unknown permission, asked by http://127.0.0.1:8780/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(permissionDeniedLine(c.request), c.line);
    }
    // Every kind has words of its own.
    std::set<std::string> names;
    for (int kind = 0; kind <= static_cast<int>(PermissionKind::Other); ++kind) {
        names.insert(permissionName(static_cast<PermissionKind>(kind)));
    }
    EXPECT_EQ(names.size(), static_cast<std::size_t>(PermissionKind::Other) + 1);
}

class PermissionEventsTest : public ::testing::Test {
  protected:
    platform::PageRequests& requests() { return rig_.page; }

    testing::PageRig rig_;
};

TEST_F(PermissionEventsTest, GrantsTheBackendsNotificationsQuietlyAndLogsEachDenial) {
    const std::string home = rig_.config.home;
    EXPECT_TRUE(requests().permissionRequested(asked(PermissionKind::Notifications, home)));
    EXPECT_TRUE(rig_.notes.lines.empty());

    EXPECT_FALSE(requests().permissionRequested(asked(PermissionKind::Camera, home)));
    EXPECT_FALSE(requests().permissionRequested(asked(PermissionKind::Notifications, "http://127.0.0.1:1/")));
    EXPECT_EQ(rig_.notes.lines, (std::vector<std::string>{"permission denied: camera, asked by " + home,
                                                          "permission denied: notifications, asked by "
                                                          "http://127.0.0.1:1/"}));
}

TEST_F(PermissionEventsTest, AClickedNotificationIsPassedOnToBringTheWindowBack) {
    requests().notificationActivated();
    EXPECT_EQ(rig_.clicks, 1);
}

}  // namespace
}  // namespace halvik
