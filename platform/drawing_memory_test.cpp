// The remembered way of drawing and the set-up marker, in real files of a temporary folder.
#include "platform/drawing_memory.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace halvik::platform {
namespace {

unsigned modeOf(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
}

const GraphicsStack kStack{.gpu = "amdgpu 0x1002:0x73bf", .driverVersion = "", .webkit = "2.50.6"};

TEST(DrawingMemory, KeepsTheWayForItsStackPrivately) {
    testing::TempDir temp;
    const DrawingMemory memory(temp / "cache/halvik-crm");
    EXPECT_EQ(memory.remembered(), std::nullopt);
    ASSERT_TRUE(memory.remember({.stack = kStack, .way = DrawingWay::SharedMemory}));
    const auto read = memory.remembered();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->stack, kStack);
    EXPECT_EQ(read->way, DrawingWay::SharedMemory);
    EXPECT_EQ(modeOf(memory.recordFile()), 0600u);
    EXPECT_EQ(modeOf(temp / "cache/halvik-crm"), 0700u);

    ASSERT_TRUE(memory.remember({.stack = kStack, .way = DrawingWay::NoDmabuf}));  // replaced whole
    EXPECT_EQ(memory.remembered()->way, DrawingWay::NoDmabuf);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp / "cache/halvik-crm"),
                            std::filesystem::directory_iterator()),
              1);  // no temporary file left beside it
}

TEST(DrawingMemory, AChangedWebKitTriesTheDefaultAgain) {
    testing::TempDir temp;
    const DrawingMemory memory(temp.path());
    ASSERT_TRUE(memory.remember({.stack = kStack, .way = DrawingWay::NoCompositing}));
    GraphicsStack updated = kStack;
    updated.webkit = "2.52.0";
    EXPECT_EQ(chooseDrawingAtStart(false, true, memory.remembered(), std::nullopt, updated).way,
              DrawingWay::Default);
    EXPECT_EQ(chooseDrawingAtStart(false, true, memory.remembered(), std::nullopt, kStack).way,
              DrawingWay::NoCompositing);
}

TEST(DrawingMemory, ADamagedRecordIsSetAsideAndCountsAsNone) {
    const char* damaged[] = {
        "not a key file \x01\x02",
        "[drawing]\ngpu=x\ndriver-version=\nwebkit=2.50.6\n",             // no way
        "[drawing]\ngpu=x\ndriver-version=\nwebkit=2.50.6\nway=turbo\n",  // no such way
        "[other]\ngpu=x\ndriver-version=\nwebkit=2.50.6\nway=default\n",  // another group
        "[drawing]\ndriver-version=\nwebkit=2.50.6\nway=no-dmabuf\n",     // no GPU key
    };
    for (const char* text : damaged) {
        testing::TempDir temp;
        const DrawingMemory memory(temp.path());
        testing::writeFile(memory.recordFile(), text);
        EXPECT_EQ(memory.remembered(), std::nullopt) << text;
        EXPECT_FALSE(std::filesystem::exists(memory.recordFile())) << text;
        EXPECT_EQ(testing::readFile(temp / "drawing.ini.damaged"), text);
        EXPECT_TRUE(memory.remember({.stack = kStack, .way = DrawingWay::Default})) << text;
        EXPECT_EQ(memory.remembered()->way, DrawingWay::Default) << text;
    }
}

TEST(DrawingMemory, TheMarkerSaysWhichWayTheLastStartWasSettingUp) {
    testing::TempDir temp;
    const DrawingMemory memory(temp / "halvik-crm");
    EXPECT_EQ(memory.interrupted(), std::nullopt);
    ASSERT_TRUE(memory.markSettingUp(DrawingWay::NoDmabuf));
    EXPECT_EQ(modeOf(memory.markFile()), 0600u);
    EXPECT_EQ(memory.interrupted(), DrawingWay::NoDmabuf);
    memory.clearMark();
    EXPECT_EQ(memory.interrupted(), std::nullopt);
    // Cut short or garbled, it still says that the start ended early.
    testing::writeFile(memory.markFile(), "");
    EXPECT_EQ(memory.interrupted(), DrawingWay::Default);
    testing::writeFile(memory.markFile(), "no-dma");
    EXPECT_EQ(memory.interrupted(), DrawingWay::Default);
}

}  // namespace
}  // namespace halvik::platform
