#include "ui/status_page.h"

#include <gtest/gtest.h>

namespace halvik {
namespace {

const std::string kHead =
    "<!doctype html><meta charset=\"utf-8\">\n"
    "<body style=\"margin:0;height:100vh;display:flex;align-items:center;justify-content:center;"
    "font:17px -apple-system;color:#1c2330;background:#f6f7f9;text-align:center;padding:40px;"
    "box-sizing:border-box\">\n<div>";

TEST(StatusPage, EmptyMessageIsHeadThenTail) {
    EXPECT_EQ(kHead.size(), 245u);
    EXPECT_EQ(statusPageDocument(""), kHead + "</div></body>");
}

TEST(StatusPage, EscapesAmpersandFirstThenLessThanOnly) {
    struct Case {
        std::string message;
        std::string escaped;
    };
    const Case cases[] = {
        {"a & b < c > d", "a &amp; b &lt; c > d"},
        {"&lt;", "&amp;lt;"},
        {"<&>", "&lt;&amp;>"},
        {"\"quotes\" and 'single' > ok", "\"quotes\" and 'single' > ok"},
        {"line one\nline two", "line one\nline two"},
        {"Запуск CRM…", "Запуск CRM…"},
        {"Press ⌘R «x» “y”", "Press ⌘R «x» “y”"},
    };
    for (const auto& c : cases) {
        const std::string document = statusPageDocument(c.message);
        EXPECT_EQ(document, kHead + c.escaped + "</div></body>") << c.message;
        EXPECT_EQ(document.size(), 245 + 13 + c.escaped.size());
    }
}

}  // namespace
}  // namespace halvik
