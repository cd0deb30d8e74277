// The name the save dialog offers for a download, from WebKit's suggestion (as WebKitGTK 2.50 makes it,
// measured) and the address.
#include "platform/gtk/web/download_names.h"

#include <gtest/gtest.h>

namespace halvik::platform {
namespace {

TEST(DownloadNames, ThePagesOrServersNameWinsAndADataAddressIsNamedAfterItsMediaType) {
    struct Case {
        const char* what;
        const char* uri;
        const char* suggested;
        const char* offered;
    };
    const Case cases[] = {
        {"a server's attachment", "http://127.0.0.1:8080/export?id=4", "deals 2026.csv", "deals 2026.csv"},
        {"no name: the address's last part", "http://127.0.0.1:8080/files/q%201.pdf", "", "q 1.pdf"},
        {"no name, no path", "http://127.0.0.1:8080/", "", "download"},
        {"data: with no name from WebKit", "data:text/csv;charset=utf-8,a%2Cb%0A1%2C2%0A", "",
         "download.csv"},
        {"data: named after its data's last part", "data:text/csv,a/b", "b.csv", "download.csv"},
        {"data: named after its media type's end", "data:text/csv;base64,YS9i", "csv;base64,YS9i.csv",
         "download.csv"},
        {"data: base64 holding a /",
         "data:text/csv;charset=windows-1251;base64,0/Lw4+7i7uk=", "Lw4+7i7uk=.csv", "download.csv"},
        {"data: whose last part has an extension", "data:text/plain,x/y.txt", "y.txt", "download.txt"},
        {"data: with a long subtype", "data:application/octet-stream;base64,0/Lw", "Lw", "download"},
        {"data: named by the page", "data:text/csv;charset=windows-1251;base64,0/Lw4+7i7uk=", "deals.csv",
         "deals.csv"},
        {"data: named by the page, the name also in its data", "data:text/csv,file%0Areport.csv%0A",
         "report.csv", "report.csv"},
        {"DATA: in capitals", "DATA:text/csv,a/b", "b.csv", "download.csv"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(offeredDownloadName(c.uri, c.suggested), c.offered) << c.what;
    }
}

}  // namespace
}  // namespace halvik::platform
