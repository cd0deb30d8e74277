#include "common/language.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace halvik {
namespace {

struct LanguageCase {
    std::string content;
    bool english;
};

TEST(SelectsEnglish, OnlyExactlyEnAfterTrimming) {
    const LanguageCase cases[] = {
        {"en", true},
        {"en\n", true},
        {"en\r\n", true},
        {"  \ten", true},
        {"\v\fen\r", true},
        {"\xc2\x85"
         "en\xc2\x85",
         true},  // U+0085 NEXT LINE
        {"\xc2\xa0"
         "en\xc2\xa0",
         true},  // U+00A0 NO-BREAK SPACE
        {"\xe2\x80\x80"
         "en\xe2\x80\x8a",
         true},  // U+2000, U+200A
        {"\xe2\x80\xa8"
         "en\xe2\x80\xa9",
         true},  // U+2028, U+2029
        {"\xe3\x80\x80"
         "en\xe3\x80\x80",
         true},  // U+3000 IDEOGRAPHIC SPACE
        {"\xe2\x80\x8b"
         "en",
         false},  // U+200B ZERO WIDTH SPACE is not white space
        {"\xef\xbb\xbf"
         "en",
         false},  // a byte-order mark is not white space either
        {"EN", false},
        {"En", false},
        {"en-US", false},
        {"english", false},
        {"e n", false},
        {"en\nen", false},
        {"ru", false},
        {"de", false},
        {"", false},
        {" \n\t", false},
        {"en\xff", false},  // not UTF-8
        {"\xc3\x28", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(selectsEnglish(c.content), c.english) << "content: \"" << c.content << "\"";
    }
    EXPECT_FALSE(selectsEnglish(std::nullopt));
}

class LanguageFileTest : public ::testing::Test {
  protected:
    testing::TempDir temp_;
};

TEST_F(LanguageFileTest, IsReadAfreshAtEveryCall) {
    EXPECT_FALSE(englishIn(temp_.path()));
    testing::writeFile(temp_ / "ui_language", "en\n");
    EXPECT_TRUE(englishIn(temp_.path()));
    testing::writeFile(temp_ / "ui_language", "ru");
    EXPECT_FALSE(englishIn(temp_.path()));
}

TEST_F(LanguageFileTest, UnreadableMeansRussian) {
    std::filesystem::create_directory(temp_ / "ui_language");
    EXPECT_FALSE(englishIn(temp_.path()));
}

}  // namespace
}  // namespace halvik
