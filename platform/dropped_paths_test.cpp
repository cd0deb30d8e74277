// A drag's uri list read into local paths (only this machine's file: addresses), and those paths sorted
// into the files a page may be given and the folders it may not.
#include "platform/dropped_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace halvik::platform {
namespace {

using Paths = std::vector<std::filesystem::path>;

TEST(DroppedPaths, OnlyThisMachinesFileAddressesAreRead) {
    const struct {
        const char* list;
        Paths paths;
    } cases[] = {
        {"file:///home/ann/Offer%202027.pdf\r\n", {"/home/ann/Offer 2027.pdf"}},
        {"file:///a\r\nfile:///b/c.txt\r\n", {"/a", "/b/c.txt"}},
        {"file:///a\nfile:///b", {"/a", "/b"}},  // bare line ends, no last one
        {"# a comment\r\nfile:///a\r\n\r\n", {"/a"}},
        {"file://localhost/etc/hosts\r\n", {"/etc/hosts"}},
        {"file:///%D0%94%D0%BE%D0%B3%D0%BE%D0%B2%D0%BE%D1%80.odt\r\n", {"/Договор.odt"}},
        {"file://server/share/a.pdf\r\n", {}},  // another host's
        {"https://example.com/a.pdf\r\nsftp://host/a\r\nmailto:ann@example.com\r\n", {}},
        {"file:relative.txt\r\n", {}},
        {"/home/ann/a.pdf\r\n", {}},  // a path, not an address
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(localPathsOf(c.list), c.paths) << c.list;
    }
}

TEST(DroppedPaths, FilesAreGivenFoldersCountedTheRestLeftOut) {
    testing::TempDir temp;
    testing::writeFile(temp / "offer.pdf", "pdf");
    testing::writeFile(temp / "closed.txt", "secret");
    ::chmod((temp / "closed.txt").c_str(), 0);
    std::filesystem::create_directory(temp / "Folder");
    std::filesystem::create_symlink(temp / "offer.pdf", temp / "link.pdf");
    std::filesystem::create_symlink(temp / "Folder", temp / "folder link");
    std::filesystem::create_symlink(temp / "gone", temp / "dangling");
    ASSERT_EQ(::mkfifo((temp / "pipe").c_str(), 0600), 0);

    const DroppedPaths sorted =
        sortDropped({temp / "offer.pdf", temp / "Folder", temp / "link.pdf", temp / "folder link",
                     temp / "dangling", temp / "pipe", temp / "missing.pdf", temp / "closed.txt"});

    Paths files{temp / "offer.pdf", temp / "link.pdf"};
    if (::geteuid() == 0) {
        files.push_back(temp / "closed.txt");  // root reads it whatever its mode
    }
    EXPECT_EQ(sorted.files, files);
    EXPECT_EQ(sorted.folders, 2U);
}

}  // namespace
}  // namespace halvik::platform
