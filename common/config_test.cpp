#include "common/config.h"

#include <gtest/gtest.h>

#include <utility>

#include "common/installation.h"
#include "tests/test_support.h"

namespace halvik {
namespace {

struct PortCase {
    std::optional<std::string> value;
    std::int64_t port;
};

TEST(ParsePort, FollowsTheSignDigitsAndRangeRule) {
    const PortCase cases[] = {
        {std::nullopt, 8780},
        {"", 8780},
        {"9000", 9000},
        {"+9000", 9000},
        {"009000", 9000},
        {" 9000", 8780},
        {"9000 ", 8780},
        {"9000\n", 8780},
        {"\t9000", 8780},
        {"9000abc", 8780},
        {"90.00", 8780},
        {"0x10", 8780},
        {"+", 8780},
        {"-", 8780},
        {"+-5", 8780},
        {"--5", 8780},
        {"\xd9\xa9", 8780},  // ARABIC-INDIC DIGIT NINE
        {"0", 0},
        {"-0", 0},
        {"-1", -1},
        {"65536", 65536},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", 8780},
        {"-9223372036854775808", INT64_MIN},
        {"-9223372036854775809", 8780},
        {"99999999999999999999999", 8780},
        {"0000000000000000000000009000", 9000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parsePort(c.value), c.port) << "CRM_PORT=" << c.value.value_or("<unset>");
    }
}

TEST(HomeUrl, WritesThePortInPlainDecimal) {
    EXPECT_EQ(homeUrl(8780), "http://127.0.0.1:8780/");
    EXPECT_EQ(homeUrl(parsePort("009000")), "http://127.0.0.1:9000/");
    EXPECT_EQ(homeUrl(parsePort("+9000")), "http://127.0.0.1:9000/");
    EXPECT_EQ(homeUrl(-5), "http://127.0.0.1:-5/");
    EXPECT_EQ(homeUrl(INT64_MIN), "http://127.0.0.1:-9223372036854775808/");
}

TEST(PortIsUsable, OnlyTcpPorts) {
    EXPECT_FALSE(portIsUsable(0));
    EXPECT_TRUE(portIsUsable(1));
    EXPECT_TRUE(portIsUsable(65535));
    EXPECT_FALSE(portIsUsable(65536));
    EXPECT_FALSE(portIsUsable(-8780));
}

struct DataDirCase {
    std::optional<std::string> crmDataDir;
    std::optional<std::string> xdgDataHome;
    std::string expected;
};

TEST(DataDirFrom, TakesCrmDataDirAsItStandsElseTheXdgDataHome) {
    const DataDirCase cases[] = {
        {std::nullopt, std::nullopt, "/home/u/.local/share/Halvik CRM"},
        {"", std::nullopt, "/home/u/.local/share/Halvik CRM"},
        {"", "/xdg/data", "/xdg/data/Halvik CRM"},
        {std::nullopt, "", "/home/u/.local/share/Halvik CRM"},
        {std::nullopt, "relative/data", "/home/u/.local/share/Halvik CRM"},
        {"/srv/crm data", "/xdg/data", "/srv/crm data"},
        {"~/x", std::nullopt, "~/x"},
        {"   ", std::nullopt, "   "},
        {"relative/dir", std::nullopt, "relative/dir"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dataDirFrom(c.crmDataDir, c.xdgDataHome, "/home/u").string(), c.expected)
            << "CRM_DATA_DIR=" << c.crmDataDir.value_or("<unset>")
            << " XDG_DATA_HOME=" << c.xdgDataHome.value_or("<unset>");
    }
}

TEST(DataDirFrom, TildeIsARelativeDirectoryNamedTilde) {
    const auto dir = dataDirFrom("~/x", std::nullopt, "/home/u");
    EXPECT_TRUE(dir.is_relative());
    EXPECT_EQ(dir.begin()->string(), "~");
}

TEST(StateDirFrom, TakesAnAbsoluteXdgStateHomeElseTheHomesDefault) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "/home/u/.local/state/halvik-crm"},
        {"", "/home/u/.local/state/halvik-crm"},
        {"relative/state", "/home/u/.local/state/halvik-crm"},
        {"/xdg/state", "/xdg/state/halvik-crm"},
    };
    for (const auto& [xdg, expected] : cases) {
        EXPECT_EQ(stateDirFrom(xdg, "/home/u").string(), expected) << xdg.value_or("<unset>");
    }
}

TEST(Installation, ResourcesLieInShareBesideBin) {
    const Installation installation = installationOf("/opt/halvik/bin/halvik-crm");
    EXPECT_EQ(installation.executableDir->string(), "/opt/halvik/bin");
    EXPECT_EQ(installation.resourceDir->string(), "/opt/halvik/share/halvik-crm");
}

}  // namespace
}  // namespace halvik

namespace halvik {
namespace {

TEST(ConfigFromEnvironment, ReadsTheVariablesOnce) {
    testing::ScopedEnv port("CRM_PORT", "009000");
    testing::ScopedEnv dir("CRM_DATA_DIR", "/srv/halvik");
    const Config config = configFromEnvironment();
    EXPECT_EQ(config.port, 9000);
    EXPECT_EQ(config.home, "http://127.0.0.1:9000/");
    EXPECT_EQ(config.dataDir, "/srv/halvik");
}

TEST(ConfigFromEnvironment, RelativeDataDirectoryIsBelowTheCurrentDirectory) {
    for (const char* relative : {"~/x", "rel/data", "   "}) {
        testing::ScopedEnv dir("CRM_DATA_DIR", relative);
        EXPECT_EQ(configFromEnvironment().dataDir, std::filesystem::current_path() / relative) << relative;
    }
}

TEST(DeveloperTools, OnlyExactlyOneTurnsThemOn) {
    struct Case {
        std::optional<std::string> value;
        bool on;
    };
    for (const Case& c :
         {Case{std::nullopt, false}, Case{"", false}, Case{"0", false}, Case{"1", true}, Case{" 1", false},
          Case{"1\n", false}, Case{"true", false}, Case{"yes", false}, Case{"01", false}}) {
        testing::ScopedEnv variable("HALVIK_DEVTOOLS", c.value);
        EXPECT_EQ(configFromEnvironment().developerTools, c.on) << c.value.value_or("(unset)");
        EXPECT_EQ(developerToolsWanted(c.value), c.on);
    }
}

TEST(ConfigFromEnvironment, FallsBackWithoutAMessage) {
    testing::ScopedEnv port("CRM_PORT", "9000\n");
    testing::ScopedEnv dir("CRM_DATA_DIR", "");
    testing::ScopedEnv xdg("XDG_DATA_HOME", "/xdg");
    const Config config = configFromEnvironment();
    EXPECT_EQ(config.port, 8780);
    EXPECT_EQ(config.dataDir, "/xdg/Halvik CRM");
}

}  // namespace
}  // namespace halvik
