// The last notes kept in memory for the diagnostics: bounded, oldest first, whether the log is open or not.
#include "services/recent_notes.h"

#include <gtest/gtest.h>

#include "services/app_log.h"
#include "tests/test_support.h"

namespace halvik {
namespace {

TEST(RecentNotes, TheLastTwentyNotesAreKeptInOrderBeforeAndAfterTheLogOpens) {
    testing::TempDir temp;
    AppLog log(temp / "data");
    EXPECT_TRUE(log.recentNotes().empty());
    for (int i = 1; i <= 15; ++i) {
        log.note("note " + std::to_string(i));
    }
    log.platformNotice("notice 16");
    log.open();
    for (int i = 17; i <= 25; ++i) {
        log.note("note " + std::to_string(i));
    }
    std::vector<std::string> expected;
    for (int i = 6; i <= 25; ++i) {
        expected.push_back((i == 16 ? "notice " : "note ") + std::to_string(i));
    }
    EXPECT_EQ(log.recentNotes(), expected);
    EXPECT_EQ(kRecentNotesKept, 20u);
}

}  // namespace
}  // namespace halvik
