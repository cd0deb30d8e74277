// The interface language is the ui_language file's at every use, but link hovers do not read it each
// time: counted with inotify, on the page rig.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <thread>

#include "platform/unique_fd.h"
#include "tests/page_rig.h"

namespace halvik {
namespace {

using testing::writeFile;

constexpr const char* kEnglish = "https://example.org/ — opens in your browser";
constexpr const char* kRussian = "https://example.org/ — откроется в браузере";

// The opens of one file since the last count.
class OpenCount {
  public:
    explicit OpenCount(const std::filesystem::path& file) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_TRUE(fd_.valid() && ::inotify_add_watch(fd_.get(), file.c_str(), IN_OPEN) >= 0) << file;
    }
    int take() {
        int opens = 0;
        std::array<char, 4096> buffer{};
        for (ssize_t n; (n = ::read(fd_.get(), buffer.data(), buffer.size())) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                opens += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return opens;
    }

  private:
    UniqueFd fd_;
};

// Until the file's times are over two seconds old, when its reader may trust an earlier read (bounded).
void letTheTimesSettle(const std::filesystem::path& file) {
    for (int i = 0; i < 100; ++i) {
        struct stat info {};
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        const auto seconds = [](const timespec& t) {
            return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
        };
        if (seconds(now) - std::max(seconds(info.st_mtim), seconds(info.st_ctim)) > 2.2) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    FAIL() << "the clock did not move on";
}

class LanguageReads : public ::testing::Test {
  protected:
    LanguageReads() { rig_.page.loadHome(); }
    std::optional<std::string> hover() {
        rig_.page.linkHovered("https://example.org/");
        return rig_.window().linkTarget;
    }
    std::filesystem::path file() const { return rig_.config.dataDir / "ui_language"; }

    testing::PageRig rig_;
};

TEST_F(LanguageReads, HoversReadTheFileOnlyAfterItChanged) {
    rig_.useEnglish();
    letTheTimesSettle(file());
    OpenCount opens(file());
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(hover(), kEnglish);
    }
    EXPECT_EQ(opens.take(), 1);

    // Replaced in place, the same size: the next hover speaks the new language.
    writeFile(file(), "ru");
    EXPECT_EQ(hover(), kRussian);
    letTheTimesSettle(file());
    opens.take();
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(hover(), kRussian);
    }
    EXPECT_EQ(opens.take(), 1);

    std::filesystem::remove(file());
    EXPECT_EQ(hover(), kRussian);
    rig_.useEnglish();
    EXPECT_EQ(hover(), kEnglish);
}

}  // namespace
}  // namespace halvik
