// What the launch handler shows first.
#include <gtest/gtest.h>

#include "app/app_delegate.h"
#include "tests/fake_platform.h"
#include "tests/test_support.h"
#include "ui/status_page.h"

namespace halvik {
namespace {

TEST(Launch, ShowsTheStartingPageOrNamesAPortNoConnectionCanUse) {
    struct Case {
        std::int64_t port;
        bool english;
        std::string text;
    };
    const Case cases[] = {
        {8780, false, "Запуск CRM…"},
        {1, true, "Starting the CRM…"},
        {65535, false, "Запуск CRM…"},
        {0, false, "Порт CRM_PORT=0 не подходит: укажите число от 1 до 65535."},
        {65536, true, "CRM_PORT=65536 is not a usable port: set a number from 1 to 65535."},
        {-8780, true, "CRM_PORT=-8780 is not a usable port: set a number from 1 to 65535."},
    };
    for (const auto& c : cases) {
        testing::TempDir dir;
        testing::FakePlatform fake;
        if (c.english) {
            testing::writeFile(dir / "ui_language", "en");
        }
        const Config config{c.port, homeUrl(c.port), dir.path()};
        AppDelegate delegate(config, Installation{}, fake.platform);
        delegate.applicationDidFinishLaunching();
        fake.queue.drain();
        ASSERT_NE(fake.desktop.webView, nullptr);
        EXPECT_EQ(fake.desktop.webView->htmlLoads, std::vector<std::string>{statusPageDocument(c.text)})
            << c.port;
        EXPECT_TRUE(fake.probe.urls.empty());
        EXPECT_TRUE(fake.launcher.prepared.empty());
    }
}

}  // namespace
}  // namespace halvik
