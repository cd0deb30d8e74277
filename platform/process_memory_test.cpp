// Reading resident memory and finding WebKit's processes below the shell in /proc.
#include "platform/process_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/test_support.h"

namespace halvik::platform {
namespace {

using testing::TempDir;
using testing::writeFile;

TEST(ProcessMemory, ResidentMemoryIsTheVmRssLineInKib) {
    struct Case {
        const char* status;
        std::optional<std::uint64_t> kib;
    };
    const Case cases[] = {
        {"Name:\tbash\nVmPeak:\t  9000 kB\nVmRSS:\t    5120 kB\nRssAnon:\t 1 kB\n", 5120},
        {"VmRSS:\t0 kB", 0},
        {"Name:\tkthreadd\nState:\tS (sleeping)\n", std::nullopt},  // a kernel thread has none
        {"VmRSS:\t12 MB\n", std::nullopt},
        {"VmRSS:\t\n", std::nullopt},
        {"XVmRSS:\t12 kB\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(residentKibIn(c.status), c.kib) << c.status;
    }
}

TEST(ProcessMemory, StatLineGivesTheParentAndACommandWithSpacesOrParentheses) {
    const auto plain = statLineIn("4242 (WebKitWebProces) S 4200 4242 4200 0 -1");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->parent, 4200);
    EXPECT_EQ(plain->command, "WebKitWebProces");
    const auto odd = statLineIn("7 (a) b (c)) R 1 7 7");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->parent, 1);
    EXPECT_EQ(odd->command, "a) b (c)");
    for (const char* broken : {"", "7 (x)", "7 (x) S", "7 x S 1", "7 (x) S y"}) {
        EXPECT_FALSE(statLineIn(broken)) << broken;
    }
}

// 100 is the shell; its web process sits under bubblewrap (101 → 102), its network process right below
// it; another program's web process (200) and a process whose table cannot be read are not its.
TEST(ProcessMemory, DescendantsAreFoundAtAnyDepthByCommandName) {
    TempDir proc;
    const auto process = [&](int pid, int parent, const std::string& command, int kib) {
        std::filesystem::create_directories(proc / std::to_string(pid));
        writeFile(proc / (std::to_string(pid) + "/stat"),
                  std::to_string(pid) + " (" + command + ") S " + std::to_string(parent) + " 1 1 0\n");
        if (kib >= 0) {
            writeFile(proc / (std::to_string(pid) + "/status"), "VmRSS:\t" + std::to_string(kib) + " kB\n");
        }
    };
    process(1, 0, "init", 1);
    process(100, 1, "halvik-crm", 90000);
    process(101, 100, "bwrap", 800);
    process(102, 101, "WebKitWebProces", 150000);
    process(103, 100, "WebKitNetworkPr", 40000);
    process(104, 101, "WebKitWebProces", -1);  // its status went with it
    process(200, 1, "WebKitWebProces", 7);
    std::filesystem::create_directories(proc / "300");
    writeFile(proc / "300/stat", "garbage");
    writeFile(proc / "self", "not a process");

    EXPECT_EQ(descendantsNamed(100, "WebKitWebProces", proc.path()),
              (std::vector<ProcessMemory>{{102, 150000}, {104, std::nullopt}}));
    EXPECT_EQ(descendantsNamed(100, "WebKitNetworkPr", proc.path()),
              (std::vector<ProcessMemory>{{103, 40000}}));
    EXPECT_TRUE(descendantsNamed(102, "WebKitWebProces", proc.path()).empty());
    EXPECT_EQ(memoryOfProcess(100, proc.path()), (ProcessMemory{100, 90000}));
    EXPECT_EQ(memoryOfProcess(999, proc.path()), (ProcessMemory{999, std::nullopt}));
}

TEST(ProcessMemory, TheRealProcReportsThisProcess) {
    const ProcessMemory self = memoryOfProcess(::getpid());
    ASSERT_TRUE(self.residentKib);
    EXPECT_GT(*self.residentKib, 0u);
}

}  // namespace
}  // namespace halvik::platform
