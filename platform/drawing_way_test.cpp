// The rule that picks the way a start draws with, the GPU's description read from a sysfs-like folder,
// the log line and the comparison of the screen with the page's snapshot.
#include "platform/drawing_way.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/test_support.h"

namespace halvik::platform {
namespace {

const GraphicsStack kStack{.gpu = "i915 0x8086:0x46a6", .driverVersion = "", .webkit = "2.50.6"};

TEST(DrawingWay, TheStartRuleInOrderOfPrecedence) {
    const RememberedDrawing noDmabuf{.stack = kStack, .way = DrawingWay::NoDmabuf};
    GraphicsStack newerWebKit = kStack;
    newerWebKit.webkit = "2.50.7";
    GraphicsStack updatedDriver = kStack;
    updatedDriver.driverVersion = "550.2";
    GraphicsStack otherGpu = kStack;
    otherGpu.gpu = "nvidia 0x10de:0x2684";
    const struct {
        const char* what;
        bool user;
        bool gpu;
        std::optional<RememberedDrawing> remembered;
        std::optional<DrawingWay> interrupted;
        GraphicsStack now;
        DrawingWay way;
        DrawingReason reason;
    } cases[] = {
        {"the user's variables win over everything", true, true, noDmabuf, DrawingWay::Default, kStack,
         DrawingWay::Default, DrawingReason::UserVariables},
        {"no GPU: no compositing, whatever was remembered", false, false, noDmabuf, DrawingWay::Default,
         kStack, DrawingWay::NoCompositing, DrawingReason::NoGpu},
        {"a start that died moves on, over what was remembered", false, true, noDmabuf,
         DrawingWay::SharedMemory, kStack, DrawingWay::NoDmabuf, DrawingReason::LastStartDied},
        {"a start that died without compositing stays there", false, true, std::nullopt,
         DrawingWay::NoCompositing, kStack, DrawingWay::NoCompositing, DrawingReason::LastStartDied},
        {"nothing remembered: WebKit's default", false, true, std::nullopt, std::nullopt, kStack,
         DrawingWay::Default, DrawingReason::FirstTry},
        {"remembered for this stack", false, true, noDmabuf, std::nullopt, kStack, DrawingWay::NoDmabuf,
         DrawingReason::Remembered},
        {"another WebKit tries the default again", false, true, noDmabuf, std::nullopt, newerWebKit,
         DrawingWay::Default, DrawingReason::StackChanged},
        {"an updated driver tries the default again", false, true, noDmabuf, std::nullopt, updatedDriver,
         DrawingWay::Default, DrawingReason::StackChanged},
        {"another GPU tries the default again", false, true, noDmabuf, std::nullopt, otherGpu,
         DrawingWay::Default, DrawingReason::StackChanged},
    };
    for (const auto& c : cases) {
        const DrawingChoice choice = chooseDrawingAtStart(c.user, c.gpu, c.remembered, c.interrupted, c.now);
        EXPECT_EQ(choice.way, c.way) << c.what;
        EXPECT_EQ(choice.reason, c.reason) << c.what;
    }
}

TEST(DrawingWay, TheLadderEndsWithoutCompositingAndOnlyItsMiddleNeedsVariables) {
    std::vector<DrawingWay> climbed{DrawingWay::Default};
    for (int step = 0; step < 4; ++step) {
        climbed.push_back(nextWay(climbed.back()));
    }
    EXPECT_EQ(climbed, (std::vector{DrawingWay::Default, DrawingWay::SharedMemory, DrawingWay::NoDmabuf,
                                    DrawingWay::NoCompositing, DrawingWay::NoCompositing}));
    for (const DrawingWay way : climbed) {
        EXPECT_EQ(wayNamed(wayName(way)), way) << wayName(way);  // what the record keeps reads back
    }
    EXPECT_EQ(wayNamed("no-gpu"), std::nullopt);
    EXPECT_EQ(wayNamed(""), std::nullopt);
    using Variable = std::pair<const char*, const char*>;
    const auto shared = wayVariable(DrawingWay::SharedMemory).value_or(Variable{"", ""});
    EXPECT_EQ(std::string(shared.first) + "=" + shared.second, "WEBKIT_DMABUF_RENDERER_FORCE_SHM=1");
    EXPECT_EQ(std::string(wayVariable(DrawingWay::NoDmabuf)->first), "WEBKIT_DISABLE_DMABUF_RENDERER");
    EXPECT_EQ(wayVariable(DrawingWay::Default), std::nullopt);
    EXPECT_EQ(wayVariable(DrawingWay::NoCompositing), std::nullopt);  // a view setting, applied at run time
}

TEST(DrawingWay, TheFirstRenderNodesDriverDeviceAndDriverVersion) {
    testing::TempDir temp;
    const auto drm = temp / "class/drm";
    const auto modules = temp / "module";
    EXPECT_EQ(readGraphicsStack(drm, modules, "2.50.6"),
              (GraphicsStack{.gpu = "", .driverVersion = "", .webkit = "2.50.6"}));

    const auto addNode = [&](const std::string& name, const std::string& driver, const std::string& device) {
        const auto folder = drm / name / "device";
        std::filesystem::create_directories(folder);
        testing::writeFile(folder / "vendor", "0x10de\n");
        testing::writeFile(folder / "device", device + "\n");
        if (!driver.empty()) {
            std::filesystem::create_directory_symlink("../../../bus/pci/drivers/" + driver,
                                                      folder / "driver");
        }
    };
    std::filesystem::create_directories(drm / "card0");  // a display card, not a render node
    addNode("renderD129", "nouveau", "0x1111");
    addNode("renderD128", "nvidia", "0x2684");
    std::filesystem::create_directories(modules / "nvidia");
    testing::writeFile(modules / "nvidia" / "version", "550.54.14\n");
    EXPECT_EQ(
        readGraphicsStack(drm, modules, "2.50.6"),
        (GraphicsStack{.gpu = "nvidia 0x10de:0x2684", .driverVersion = "550.54.14", .webkit = "2.50.6"}));

    std::filesystem::remove(drm / "renderD128" / "device" / "driver");
    EXPECT_EQ(readGraphicsStack(drm, modules, "2.50.6").gpu, "unknown 0x10de:0x2684");
}

TEST(DrawingWay, TheLineNamesTheWayTheFailureAndWhatTheNextStartTries) {
    EXPECT_EQ(
        drawingLine({DrawingWay::NoCompositing, DrawingReason::StayedBlank}, DrawingWay::Default),
        "drawing: pages are drawn with no compositing (hardware acceleration policy never): the window "
        "stayed blank while the page had loaded with WebKit's default; the next start tries shared-memory "
        "buffers (WEBKIT_DMABUF_RENDERER_FORCE_SHM=1)");
    // The way after no DMA-BUF renderer is the one in use already: no next start to announce.
    EXPECT_EQ(drawingLine({DrawingWay::NoCompositing, DrawingReason::ProcessDied}, DrawingWay::NoDmabuf),
              "drawing: pages are drawn with no compositing (hardware acceleration policy never): the web "
              "process died before the first page was painted with no DMA-BUF renderer "
              "(WEBKIT_DISABLE_DMABUF_RENDERER=1)");
}

TEST(DrawingWay, OnlyAnEmptyScreenOverAPaintedPageIsBlank) {
    EXPECT_EQ(compareScreen(true, true), ScreenState::Painted);
    EXPECT_EQ(compareScreen(true, false), ScreenState::Painted);
    EXPECT_EQ(compareScreen(false, true), ScreenState::Blank);
    EXPECT_EQ(compareScreen(false, false), ScreenState::Unknown);  // a page that paints nothing itself
}

}  // namespace
}  // namespace halvik::platform
