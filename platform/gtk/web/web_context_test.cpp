// The steps behind the web view's context, on real files: a damaged cookie store set aside (private
// folders are files_test.cpp's, the sandbox trial sandbox_trial_test.cpp's).
#include "platform/gtk/web/web_context.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace halvik::platform {
namespace {

using testing::readFile;
using testing::writeFile;

TEST(CookieStore, OnlyADamagedStoreIsMovedAsideAndAnOlderDamagedOneReplaced) {
    testing::TempDir temp;
    const auto store = temp / "cookies.sqlite";
    const auto aside = temp / "cookies.sqlite.damaged";
    const std::string sqlite = std::string("SQLite format 3\0", 16) + "rest of a database";
    struct Case {
        std::optional<std::string> content;  // none: no store
        bool movedAside;
    };
    for (const Case& c : {Case{std::nullopt, false}, Case{"", false}, Case{sqlite, false},
                          Case{"not a database", true}, Case{"SQLite", true}}) {
        std::filesystem::remove(store);
        writeFile(aside, "older garbage");
        if (c.content) {
            writeFile(store, *c.content);
        }
        const CookieStoreCheck check = setAsideDamagedCookieStore(store);
        EXPECT_FALSE(check.keepInMemory);
        if (c.movedAside) {
            ASSERT_TRUE(check.notice);
            EXPECT_EQ(*check.notice, "the cookie store " + store.string() +
                                         " is not an SQLite database: moved aside as " + aside.string() +
                                         ", starting with no cookies");
            EXPECT_FALSE(std::filesystem::exists(store));
            EXPECT_EQ(readFile(aside), *c.content);
        } else {
            EXPECT_EQ(check.notice, std::nullopt) << *check.notice;
            EXPECT_EQ(std::filesystem::exists(store), c.content.has_value());
            EXPECT_EQ(readFile(aside), "older garbage");
        }
    }
}

}  // namespace
}  // namespace halvik::platform
