// What tells a machine with a GPU from one with only software GL, and the variables that let the user
// decide instead.
#include "platform/gtk/web/compositing.h"

#include <gtest/gtest.h>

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

TEST(Compositing, EitherOfWebKitsVariablesLeavesTheChoiceToTheUser) {
    const testing::ScopedEnv off("WEBKIT_DISABLE_COMPOSITING_MODE", std::nullopt);
    const testing::ScopedEnv on("WEBKIT_FORCE_COMPOSITING_MODE", std::nullopt);
    EXPECT_FALSE(compositingChosenByEnvironment());
    {
        const testing::ScopedEnv set("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
        EXPECT_TRUE(compositingChosenByEnvironment());
    }
    {
        const testing::ScopedEnv set("WEBKIT_FORCE_COMPOSITING_MODE", "1");
        EXPECT_TRUE(compositingChosenByEnvironment());
    }
    const testing::ScopedEnv empty("WEBKIT_FORCE_COMPOSITING_MODE", "");
    EXPECT_FALSE(compositingChosenByEnvironment());
}

}  // namespace
}  // namespace halvik::platform
