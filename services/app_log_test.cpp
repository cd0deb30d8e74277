#include "services/app_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "tests/test_support.h"

namespace halvik {
namespace {

using testing::permissions;
using testing::readFile;
using testing::writeFile;

class AppLogTest : public ::testing::Test {
  protected:
    AppLog& logIn(const std::filesystem::path& dataDir) {
        dataDir_ = dataDir;
        log_ = std::make_unique<AppLog>(dataDir);
        return *log_;
    }
    std::filesystem::path log() const { return dataDir_ / "app.log"; }
    std::filesystem::path rotated() const { return dataDir_ / "app.log.1"; }

    testing::TempDir temp_;
    std::filesystem::path dataDir_;
    std::unique_ptr<AppLog> log_;
};

TEST_F(AppLogTest, CreatesAPrivateDirectoryTreeAndLog) {
    const mode_t oldMask = ::umask(0);  // a lax umask must not loosen what the shell creates
    AppLog& appLog = logIn(temp_ / "a/b/Halvik CRM");
    appLog.open();
    ::umask(oldMask);
    ASSERT_TRUE(appLog.isOpen());
    EXPECT_EQ(permissions(temp_ / "a"), 0700u);
    EXPECT_EQ(permissions(temp_ / "a/b"), 0700u);
    EXPECT_EQ(permissions(temp_ / "a/b/Halvik CRM"), 0700u);
    EXPECT_EQ(permissions(log()), 0600u);
    EXPECT_EQ(std::filesystem::file_size(log()), 0u);
}

TEST_F(AppLogTest, KeepsAnExistingDirectoryAndLogAsTheyAre) {
    std::filesystem::create_directory(temp_ / "data");
    ::chmod((temp_ / "data").c_str(), 0755);
    AppLog& appLog = logIn(temp_ / "data");
    writeFile(log(), "earlier line\n");
    ::chmod(log().c_str(), 0644);
    appLog.open();
    appLog.note("next");
    EXPECT_EQ(permissions(temp_ / "data"), 0755u);
    EXPECT_EQ(permissions(log()), 0644u);
    EXPECT_EQ(readFile(log()), "earlier line\n[app] next\n");
}

TEST_F(AppLogTest, RotatesAtTheOpenOnlyAboveTenMillionBytesAndBeforeALineThatWouldPassThem) {
    struct Case {
        std::uintmax_t size;
        bool rotatedAtOpen;
    };
    for (const Case c : {Case{9'999'992, false}, Case{10'000'000, false}, Case{10'000'001, true}}) {
        testing::TempDir dir;
        AppLog& appLog = logIn(dir.path());
        writeFile(log(), "");
        std::filesystem::resize_file(log(), c.size);
        writeFile(rotated(), "older generation");
        appLog.open();
        EXPECT_EQ(std::filesystem::exists(rotated()) && std::filesystem::file_size(rotated()) == c.size,
                  c.rotatedAtOpen)
            << c.size;
        appLog.note("x");  // 8 bytes
        if (c.size + 8 <= kLogRotationThreshold) {
            EXPECT_EQ(readFile(rotated()), "older generation");
            EXPECT_EQ(std::filesystem::file_size(log()), c.size + 8);
        } else {
            EXPECT_EQ(std::filesystem::file_size(rotated()), c.size);
            EXPECT_EQ(readFile(log()), "[app] x\n");
            EXPECT_EQ(permissions(log()), 0600u);
        }
    }
}

TEST_F(AppLogTest, NoteWritesOnePrefixedLineOfUtf8) {
    AppLog& appLog = logIn(temp_.path());
    appLog.open();
    appLog.note("a");
    EXPECT_EQ(std::filesystem::file_size(log()), 8u);
    appLog.note("");
    EXPECT_EQ(std::filesystem::file_size(log()), 15u);
    appLog.note("Запуск CRM…");
    EXPECT_EQ(readFile(log()), "[app] a\n[app] \n[app] Запуск CRM…\n");
}

TEST_F(AppLogTest, TheFirstNoteOpensTheLogAndNotesWaitOnlyWhileItCannotBeOpened) {
    // No backend started (a server already answered): the shell's own lines still reach the log.
    const mode_t oldMask = ::umask(0);
    AppLog& appLog = logIn(temp_ / "a" / "data");
    appLog.note("first");
    ::umask(oldMask);
    EXPECT_EQ(readFile(log()), "[app] first\n");
    EXPECT_EQ(permissions(temp_ / "a"), 0700u);
    EXPECT_EQ(permissions(temp_ / "a" / "data"), 0700u);
    EXPECT_EQ(permissions(log()), 0600u);

    // A data directory that cannot be created leaves the log closed; notes wait, within bounds, and
    // the first one after the obstacle has gone writes them all.
    writeFile(temp_ / "file", "");
    AppLog& blocked = logIn(temp_ / "file" / "data");
    for (std::size_t i = 0; i < kWaitingNoteLimit + 3; ++i) {
        blocked.note("n" + std::to_string(i));
    }
    EXPECT_FALSE(blocked.isOpen());
    std::filesystem::remove(temp_ / "file");
    blocked.note("through");
    const std::string text = readFile(log());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(kWaitingNoteLimit + 2));
    EXPECT_TRUE(text.starts_with("[app] n0\n"));
    EXPECT_NE(text.find("[app] n" + std::to_string(kWaitingNoteLimit - 1) + "\n"), std::string::npos);
    EXPECT_EQ(text.find("[app] n" + std::to_string(kWaitingNoteLimit) + "\n"), std::string::npos);
    EXPECT_TRUE(
        text.ends_with("[app] 3 more notes made before the log opened were dropped\n[app] through\n"));
}

TEST_F(AppLogTest, PlatformNoticesAreNotes) {
    AppLog& appLog = logIn(temp_ / "data");
    platform::NoticeSink& notices = appLog;
    notices.platformNotice("the page runs unconfined (no sandbox): test");
    EXPECT_EQ(readFile(log()), "[app] the page runs unconfined (no sandbox): test\n");
}

TEST_F(AppLogTest, AReopenThatFailsKeepsTheLogInUse) {
    // Each backend start reopens the log; the data folder may have become unusable meanwhile.
    AppLog& appLog = logIn(temp_ / "data");
    appLog.open();
    appLog.note("before");
    std::filesystem::rename(temp_ / "data", temp_ / "moved");
    writeFile(temp_ / "data", "a file where the folder was");
    appLog.open();
    EXPECT_TRUE(appLog.isOpen());
    appLog.note("after");
    EXPECT_EQ(readFile(temp_ / "moved" / "app.log"), "[app] before\n[app] after\n");
}

TEST_F(AppLogTest, LogIsOpenedAppendOnlyAndCloseOnExec) {
    AppLog& appLog = logIn(temp_.path());
    appLog.open();
    const int flags = ::fcntl(appLog.fd(), F_GETFL);
    EXPECT_TRUE(flags & O_APPEND);
    EXPECT_EQ(flags & O_ACCMODE, O_WRONLY);
    EXPECT_TRUE(::fcntl(appLog.fd(), F_GETFD) & FD_CLOEXEC);
}

TEST(OpenForAppending, KeepsTheLogAboveTheStandardStreams) {
    testing::TempDir temp;
    const auto log = temp / "app.log";
    // In a child process: the test runner's own standard input must stay open.
    EXPECT_EXIT(
        {
            ::close(STDIN_FILENO);
            const UniqueFd fd = openForAppending(log);
            std::_Exit(fd.get() > STDERR_FILENO && (::fcntl(fd.get(), F_GETFD) & FD_CLOEXEC) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace halvik
