#include "services/child_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "tests/fake_platform.h"
#include "tests/test_support.h"

namespace halvik {
namespace {

std::optional<std::string> lookup(const Environment& environment, const std::string& name) {
    std::optional<std::string> found;
    for (const auto& [key, value] : environment) {
        if (key == name) {
            EXPECT_FALSE(found.has_value()) << name << " appears twice";
            found = value;
        }
    }
    return found;
}

TEST(ChildEnvironment, ReplacesTheThreeVariablesAndKeepsTheRest) {
    const Config config{9000, homeUrl(9000), "/data/Halvik CRM/"};
    const Environment inherited = {{"PATH", "/usr/bin"},      {"CRM_PORT", "9000\n"},
                                   {"PYTHONUNBUFFERED", "0"}, {"CRM_DATA_DIR", "/elsewhere"},
                                   {"LANG", "ru_RU.UTF-8"},   {"EMPTY", ""}};
    const Environment child = childEnvironment(inherited, config);
    EXPECT_EQ(lookup(child, "PYTHONUNBUFFERED"), "1");
    EXPECT_EQ(lookup(child, "CRM_DATA_DIR"), "/data/Halvik CRM");
    EXPECT_EQ(lookup(child, "CRM_PORT"), "9000");
    EXPECT_EQ(lookup(child, "PATH"), "/usr/bin");
    EXPECT_EQ(lookup(child, "LANG"), "ru_RU.UTF-8");
    EXPECT_EQ(lookup(child, "EMPTY"), "");
    EXPECT_EQ(child.size(), inherited.size());
}

TEST(ChildEnvironment, WritesNegativeAndLargePortsInPlainDecimal) {
    EXPECT_EQ(lookup(childEnvironment({}, Config{-42, "", "/d"}), "CRM_PORT"), "-42");
    EXPECT_EQ(lookup(childEnvironment({}, Config{INT64_MAX, "", "/"}), "CRM_PORT"), "9223372036854775807");
    EXPECT_EQ(lookup(childEnvironment({}, Config{1, "", "/"}), "CRM_DATA_DIR"), "/");
}

TEST(Children, PrepareMakesANewUnstartedTaskWithTheStandardSetting) {
    testing::FakePlatform fake;
    testing::TempDir temp;
    const Config config{8780, homeUrl(8780), temp / "data"};
    AppLog log(config.dataDir);
    Children children(config, fake.launcher, log);
    auto first = children.prepare("/bin/bash", {"/res/launcher.sh"});
    auto second = children.prepare("/bin/bash", {"/res/launcher.sh"});
    ASSERT_EQ(fake.launcher.prepared.size(), 2u);
    EXPECT_NE(first, second);
    const auto& spec = fake.launcher.prepared[0]->spec();
    EXPECT_FALSE(fake.launcher.prepared[0]->launched());
    EXPECT_EQ(spec.executable, "/bin/bash");
    EXPECT_EQ(spec.arguments, std::vector<std::string>{"/res/launcher.sh"});
    EXPECT_EQ(spec.workingDirectory, config.dataDir.string());
    // A pipe of the log's, which the child's output opens.
    struct stat output {};
    ASSERT_EQ(::fstat(spec.outputFd, &output), 0);
    EXPECT_TRUE(S_ISFIFO(output.st_mode));
    EXPECT_TRUE(log.isOpen());
    EXPECT_EQ(lookup(spec.environment, "CRM_PORT"), "8780");
    EXPECT_TRUE(children.tasks().empty());  // listed by whoever launches it
}

}  // namespace
}  // namespace halvik
