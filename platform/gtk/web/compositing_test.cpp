// What tells a machine with a GPU from one with only software GL, and the variables that let the user
// decide instead.
#include "platform/gtk/web/compositing.h"
#include "platform/gtk/web/drawing_fallback.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>

#include "tests/test_support.h"

namespace halvik::platform {
namespace {

TEST(Compositing, OnlyARenderNodeCountsAsAGpu) {
    const struct {
        const char* what;
        std::vector<std::string> files;
        bool gpu;
    } cases[] = {
        {"no /dev/dri at all", {}, false},
        {"a display card without a render node", {"card0"}, false},
        {"a render node", {"card0", "renderD128"}, true},
        {"a render node alone", {"renderD129"}, true},
    };
    for (const auto& c : cases) {
        testing::TempDir temp;
        const auto dri = temp / "dri";
        if (!c.files.empty()) {
            std::filesystem::create_directory(dri);
        }
        for (const auto& name : c.files) {
            std::ofstream(dri / name).put('\0');
        }
        EXPECT_EQ(hasRenderNode(dri), c.gpu) << c.what;
    }
}

TEST(Compositing, AnyOfWebKitsDrawingVariablesLeavesTheChoiceToTheUser) {
    const char* names[] = {"WEBKIT_DISABLE_COMPOSITING_MODE", "WEBKIT_FORCE_COMPOSITING_MODE",
                           "WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_DMABUF_RENDERER_FORCE_SHM",
                           "WEBKIT_FORCE_DMABUF_RENDERER"};
    std::deque<testing::ScopedEnv> unset;  // kept in place: a ScopedEnv does not move
    for (const char* name : names) {
        unset.emplace_back(name, std::nullopt);
    }
    EXPECT_FALSE(drawingChosenByEnvironment());
    for (const char* name : names) {
        const testing::ScopedEnv set(name, "1");
        EXPECT_TRUE(drawingChosenByEnvironment()) << name;
        EXPECT_EQ(drawingVariablesSet(), std::string(name) + "=1");
    }
    const testing::ScopedEnv empty("WEBKIT_FORCE_COMPOSITING_MODE", "");
    EXPECT_FALSE(drawingChosenByEnvironment());
}

}  // namespace
}  // namespace halvik::platform
