// What a drag from another program (a file manager) offers as files: its text/uri-list read into the
// local files and folders it names. Only `file:` addresses of this machine count; a link to a web page,
// another host's file or something that is neither a regular file nor a folder is left out. Plain GLib
// and POSIX, no main loop: safe from any thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace halvik::platform {

// The local paths a text/uri-list names, in its order (comment lines and blank lines skipped).
std::vector<std::filesystem::path> localPathsOf(const std::string& uriList);

struct DroppedPaths {
    std::vector<std::filesystem::path> files;  // regular files (after symbolic links) this process may read
    std::size_t folders = 0;                   // folders, which the page does not get
};

// Sorts `paths` into the files a page may be given and the folders it may not.
DroppedPaths sortDropped(const std::vector<std::filesystem::path>& paths);

}  // namespace halvik::platform
