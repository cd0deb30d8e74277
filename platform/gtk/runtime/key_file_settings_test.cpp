// KeyFileSettings against real files: round trip, a burst written once, a pending change written by
// flush(), a failed write tried again, and an unparsable file left alone until it is replaced.
#include "platform/gtk/runtime/key_file_settings.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace halvik::platform {
namespace {

using testing::readFile;
using testing::waitUntil;
using testing::writeFile;

TEST(KeyFileSettings, ValuesSurviveInANewFolderAndMissingOnesAreNone) {
    testing::TempDir temp;
    const auto file = temp / "config/halvik-crm/settings.ini";
    {
        KeyFileSettings settings(file);
        EXPECT_EQ(settings.text("HalvikCRMMain"), std::nullopt);
        EXPECT_EQ(settings.boolean("fullScreen"), std::nullopt);
        settings.setText("HalvikCRMMain", "140 60 1320 880");
        settings.setBoolean("fullScreen", true);
    }
    EXPECT_EQ(testing::permissions(file.parent_path()), 0700u);
    KeyFileSettings again(file);
    EXPECT_EQ(again.text("HalvikCRMMain"), "140 60 1320 880");
    EXPECT_EQ(again.boolean("fullScreen"), true);
}

TEST(KeyFileSettings, ABurstOfChangesIsWrittenOnceAfterTheLast) {
    testing::TempDir temp;
    const auto file = temp / "settings.ini";
    KeyFileSettings settings(file, 50);
    for (int x = 0; x < 200; ++x) {
        settings.setText("HalvikCRMMain", std::to_string(x) + " 60 1320 880");
    }
    EXPECT_EQ(settings.writes(), 0);
    ASSERT_TRUE(waitUntil([&] { return settings.writes() > 0; }));
    EXPECT_EQ(settings.writes(), 1);
    EXPECT_NE(readFile(file).find("HalvikCRMMain=199 60 1320 880"), std::string::npos) << readFile(file);

    // The same value again is no change.
    settings.setText("HalvikCRMMain", "199 60 1320 880");
    settings.flush();
    EXPECT_EQ(settings.writes(), 1);
}

TEST(KeyFileSettings, FlushWritesAPendingChangeAtOnce) {
    testing::TempDir temp;
    const auto file = temp / "settings.ini";
    KeyFileSettings settings(file, 60'000);
    settings.setBoolean("fullScreen", true);
    settings.flush();
    EXPECT_NE(readFile(file).find("fullScreen=true"), std::string::npos) << readFile(file);
}

TEST(KeyFileSettings, AFailedWriteStaysPendingAndTheNextFlushWritesIt) {
    testing::TempDir temp;
    // A regular file where the settings folder should be: the write fails, whoever runs the test.
    const auto blocker = temp / "config";
    writeFile(blocker, "not a folder");
    const auto file = blocker / "halvik-crm/settings.ini";
    KeyFileSettings settings(file, 60'000);
    settings.setText("HalvikCRMMain", "1 2 300 400");
    settings.flush();
    EXPECT_EQ(settings.writes(), 0);
    EXPECT_EQ(readFile(blocker), "not a folder");

    std::filesystem::remove(blocker);
    settings.flush();
    EXPECT_EQ(settings.writes(), 1);
    EXPECT_EQ(KeyFileSettings(file).text("HalvikCRMMain"), "1 2 300 400");
}

TEST(KeyFileSettings, UnparsableFileReadsEmptyAndStaysUntilReplaced) {
    testing::TempDir temp;
    const auto file = temp / "settings.ini";
    const std::string garbage = "fullScreen=true\nHalvikCRMMain=1 2 3 4\n[unclosed\n\xff\xfe";
    writeFile(file, garbage);
    {
        KeyFileSettings settings(file);
        EXPECT_EQ(settings.boolean("fullScreen"), std::nullopt);
        EXPECT_EQ(settings.text("HalvikCRMMain"), std::nullopt);
    }
    EXPECT_EQ(readFile(file), garbage);

    {
        KeyFileSettings settings(file);
        settings.setText("HalvikCRMMain", "5 6 700 500");
    }
    KeyFileSettings replaced(file);
    EXPECT_EQ(replaced.text("HalvikCRMMain"), "5 6 700 500");
}

TEST(KeyFileSettings, UnreadableValuesAreNone) {
    testing::TempDir temp;
    const auto file = temp / "settings.ini";
    writeFile(file, "[defaults]\nfullScreen=maybe\nHalvikCRMMain=140 60 1320 880\n");
    KeyFileSettings settings(file);
    EXPECT_EQ(settings.boolean("fullScreen"), std::nullopt);
    EXPECT_EQ(settings.text("HalvikCRMMain"), "140 60 1320 880");
}

}  // namespace
}  // namespace halvik::platform
