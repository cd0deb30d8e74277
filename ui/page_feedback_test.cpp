// What the page tells the user through the window besides its content: the find bar (never on a status
// page), where the link under the pointer goes, what became of a download and of a zoom step.
#include <gtest/gtest.h>

#include "tests/page_rig.h"
#include "ui/status_texts.h"

namespace halvik {
namespace {

class WaitingDownload final : public platform::Download {
  public:
    std::string suggestedFileName() override { return "deals.csv"; }
    void saveTo(const std::string&) override {}
    void cancel() override {}
};

class PageFeedback : public ::testing::Test {
  protected:
    PageFeedback() { rig_.page.loadHome(); }
    testing::FakeWindow& window() { return rig_.window(); }
    platform::PageEvents& events() { return rig_.page; }
    platform::PageRequests& requests() { return rig_.page; }
    // The view commits what it shows now, as the real one reports it.
    void commit() { events().pageArriving(*rig_.view().current); }

    testing::PageRig rig_;
};

TEST_F(PageFeedback, FindOpensTheBarInTheLanguageOfTheMomentOnTheCRMsPagesOnly) {
    rig_.page.find();
    ASSERT_TRUE(window().findBar);
    EXPECT_EQ(window().findBar->placeholder, "Найти на странице");
    EXPECT_EQ(window().findBar->count(3, 12), "3 из 12");

    rig_.useEnglish();
    rig_.page.find();  // again while open: the words of the moment
    ASSERT_TRUE(window().findBar);
    EXPECT_EQ(window().findBar->placeholder, "Find in page");
    EXPECT_EQ(window().findBar->count(0, 0), "Not found");

    // A status page takes the bar away, and Find does nothing there.
    rig_.page.showStatus({StatusKind::NotResponding});
    commit();
    EXPECT_FALSE(window().findBar);
    rig_.page.find();
    EXPECT_FALSE(window().findBar);
    EXPECT_EQ(std::count(rig_.fake.desktop.effects.begin(), rig_.fake.desktop.effects.end(), "showFindBar"),
              2);

    // A CRM page arriving leaves an open bar as it is.
    rig_.page.reload();
    commit();
    rig_.page.find();
    events().pageArriving("http://127.0.0.1:8780/contacts");
    EXPECT_TRUE(window().findBar);
}

TEST_F(PageFeedback, AHoveredLinkShowsItsAddressMarkedWhenAClickWouldHandItToTheDesktop) {
    const struct {
        const char* url;
        const char* russian;
        const char* english;
    } cases[] = {
        {"http://127.0.0.1:8780/deals?id=4", "http://127.0.0.1:8780/deals?id=4",
         "http://127.0.0.1:8780/deals?id=4"},
        {"https://example.org/", "https://example.org/ — откроется в браузере",
         "https://example.org/ — opens in your browser"},
        {"http://127.0.0.1:9999/", "http://127.0.0.1:9999/ — откроется в браузере",
         "http://127.0.0.1:9999/ — opens in your browser"},  // another port is another site
        {"mailto:vera@example.org", "mailto:vera@example.org — откроется в почтовой программе",
         "mailto:vera@example.org — opens in your mail program"},
        {"file:///etc/passwd", "file:///etc/passwd", "file:///etc/passwd"},  // dropped, so nothing opens
    };
    for (const bool english : {false, true}) {
        if (english) {
            rig_.useEnglish();
        }
        for (const auto& link : cases) {
            events().linkHovered(link.url);
            EXPECT_EQ(window().linkTarget, english ? link.english : link.russian);
        }
        events().linkHovered(std::nullopt);
        EXPECT_EQ(window().linkTarget, std::nullopt);
    }
}

TEST_F(PageFeedback, ASavedDownloadIsNamedWithButtonsThatOpenItAndShowItInItsFolder) {
    auto& desktop = rig_.fake.desktop;
    requests().downloadFinished("/home/u/Downloads/report 2026.csv");
    ASSERT_EQ(window().notices.back(), "Сохранено: «report 2026.csv»");
    ASSERT_EQ(window().noticeButtons.size(), 2U);
    EXPECT_EQ(window().noticeButtons[0].title, "Открыть");
    EXPECT_EQ(window().noticeButtons[1].title, "Показать в папке");
    EXPECT_EQ(rig_.notes.lines.back(), "download saved: /home/u/Downloads/report 2026.csv");

    window().noticeButtons[0].press();
    EXPECT_EQ(desktop.openedExternally,
              std::vector<std::string>{"file:///home/u/Downloads/report%202026.csv"});
    window().noticeButtons[1].press();
    EXPECT_EQ(desktop.shownInFolder, std::vector<std::string>{"/home/u/Downloads/report 2026.csv"});

    // When the desktop cannot, the window says so, and the log says why.
    desktop.openFailure = "no application for text/csv";
    rig_.useEnglish();
    requests().downloadFinished("/home/u/Downloads/deals.csv");
    EXPECT_EQ(window().notices.back(), "Saved “deals.csv”");
    EXPECT_EQ(window().noticeButtons[1].title, "Show in Folder");
    window().noticeButtons[0].press();
    EXPECT_EQ(window().notices.back(), "No program on this computer opens “deals.csv”");
    EXPECT_EQ(rig_.notes.lines.back(),
              "the desktop could not open /home/u/Downloads/deals.csv: no application for text/csv");
}

TEST_F(PageFeedback, AFailedSaveIsSaidInTheWindowWithItsReason) {
    requests().downloadFailed("/home/u/Downloads/deals.csv", "No space left on device");
    EXPECT_EQ(window().notices.back(), "Не удалось сохранить «deals.csv»: No space left on device");
    EXPECT_EQ(rig_.notes.lines.back(),
              "download failed: /home/u/Downloads/deals.csv: No space left on device");
    rig_.useEnglish();
    requests().downloadFailed("/home/u/Downloads/deals.csv", "No space left on device");
    EXPECT_EQ(window().notices.back(), "Could not save “deals.csv”: No space left on device");
}

TEST_F(PageFeedback, AZoomStepShowsTheNewLevelAndAStatusPageShowsNone) {
    rig_.page.zoom(ZoomStep::In);
    events().zoomWheeled(true);
    rig_.page.zoom(ZoomStep::ActualSize);
    EXPECT_EQ(window().notices, (std::vector<std::string>{"110 %", "125 %", "100 %"}));

    rig_.page.showStatus({StatusKind::NotResponding});
    commit();
    rig_.page.zoom(ZoomStep::In);
    EXPECT_EQ(window().notices.size(), 3U);
}

TEST_F(PageFeedback, FileDialogsAreTitledInTheLanguageOfTheMoment) {
    requests().fileChooserRequested(false, [](platform::ChosenFiles) {});
    EXPECT_EQ(window().dialogTitle, "Выбор файлов");
    requests().downloadStarted(std::make_shared<WaitingDownload>());
    EXPECT_EQ(window().dialogTitle, "Сохранить файл");
    rig_.useEnglish();
    requests().fileChooserRequested(true, [](platform::ChosenFiles) {});
    EXPECT_EQ(window().dialogTitle, "Choose Files");
    requests().downloadStarted(std::make_shared<WaitingDownload>());
    EXPECT_EQ(window().dialogTitle, "Save File");
}

}  // namespace
}  // namespace halvik
