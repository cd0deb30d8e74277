// The status texts: every outcome worded in both languages, and the data folder as a person types it.
#include "ui/status_texts.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <set>

namespace halvik {
namespace {

TEST(StatusTexts, EveryOutcomeHasItsOwnTextInEachLanguageAndNamesTheLogWhereThereAreDetails) {
    const StatusKind kinds[] = {StatusKind::Starting,
                                StatusKind::Damaged,
                                StatusKind::UnusablePort,
                                StatusKind::StartFailed,
                                StatusKind::DidNotStart,
                                StatusKind::NotResponding,
                                StatusKind::PortHeldByOtherUser,
                                StatusKind::PortOwnerUnknown};
    const std::set<StatusKind> withDetails = {StatusKind::DidNotStart, StatusKind::NotResponding,
                                              StatusKind::PortOwnerUnknown};
    std::set<std::string> texts;
    for (const bool english : {false, true}) {
        const Wording wording{english, 9000, "~/crm"};
        for (const StatusKind kind : kinds) {
            const std::string text = statusText({kind, "who"}, wording);
            texts.insert(text);
            const std::string log = english ? "Details are in app.log in “~/crm”."
                                            : "Подробности в файле app.log в папке «~/crm».";
            EXPECT_EQ(text.ends_with(log), withDetails.contains(kind)) << text;
        }
    }
    EXPECT_EQ(texts.size(), 2 * std::size(kinds));
    EXPECT_EQ(statusText({StatusKind::StartFailed, "No such file"}, {true, 1, ""}),
              "Could not start the CRM: No such file");
    EXPECT_EQ(statusText({StatusKind::UnusablePort}, {false, 0, ""}),
              "Порт CRM_PORT=0 не подходит: укажите число от 1 до 65535.");
}

TEST(QuitQuestion, QuitsFirstAndCancelsSecondInEitherLanguage) {
    EXPECT_EQ(quitQuestion(false).buttons, (std::vector<std::string>{"Закрыть CRM", "Отмена"}));
    EXPECT_EQ(quitQuestion(true).buttons, (std::vector<std::string>{"Quit CRM", "Cancel"}));
    EXPECT_EQ(quitQuestion(true).message, "Quit Halvik CRM?");
}

TEST(FindCount, CurrentOfTotalOrNotFoundInEitherLanguage) {
    const struct {
        unsigned current, total;
        const char* russian;
        const char* english;
    } cases[] = {
        {1, 1, "1 из 1", "1 of 1"},
        {3, 12, "3 из 12", "3 of 12"},
        {1000, 1000, "1000 из 1000", "1000 of 1000"},
        {0, 0, "Не найдено", "Not found"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(findCountText(c.current, c.total, false), c.russian);
        EXPECT_EQ(findCountText(c.current, c.total, true), c.english);
    }
}

TEST(SavedNotice, NamesTheFileAloneAsTheFileManagerShowsIt) {
    EXPECT_EQ(savedNotice("/home/u/Downloads/Q3 deals.csv", true), "Saved “Q3 deals.csv”");
    EXPECT_EQ(savedNotice("/tmp/отчёт.pdf", false), "Сохранено: «отчёт.pdf»");
    // A name the file system holds in another encoding is shown readable, not as raw bytes.
    const std::string shown = savedNotice("/tmp/caf\xe9.txt", true);
    EXPECT_TRUE(g_utf8_validate(shown.c_str(), -1, nullptr)) << shown;
    EXPECT_EQ(zoomNotice(112.5), "112.5 %");
}

TEST(DisplayedFolder, ShortensTheHomeFolderToATildeAndNothingElse) {
    struct Case {
        const char* dataDir;
        const char* home;
        const char* shown;
    };
    const Case cases[] = {
        {"/home/u/.local/share/Halvik CRM", "/home/u", "~/.local/share/Halvik CRM"},
        {"/home/u/.local/share/Halvik CRM/", "/home/u/", "~/.local/share/Halvik CRM"},
        {"/home/u/work/crm", "/home/u", "~/work/crm"},
        {"/home/user2/crm", "/home/u", "/home/user2/crm"},  // a longer name is not inside the home folder
        {"/home/u", "/home/u", "/home/u"},
        {"/srv/crm data/", "/home/u", "/srv/crm data"},
        {"/data", "/", "/data"},
        {"/data", "", "/data"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(displayedFolder(c.dataDir, c.home), c.shown) << c.dataDir << " in " << c.home;
    }
}

}  // namespace
}  // namespace halvik
