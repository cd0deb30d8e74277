#include "platform/dropped_paths.h"

#include <glib.h>
#include <unistd.h>

#include <system_error>

#include "platform/glib_ptr.h"

namespace halvik::platform {
namespace {

struct StrvFree {
    void operator()(gchar** strings) const { g_strfreev(strings); }
};

}  // namespace

std::vector<std::filesystem::path> localPathsOf(const std::string& uriList) {
    std::vector<std::filesystem::path> paths;
    const std::unique_ptr<gchar*, StrvFree> uris(g_uri_list_extract_uris(uriList.c_str()));
    for (gchar** uri = uris.get(); *uri != nullptr; ++uri) {
        gchar* host = nullptr;
        // Fails for anything but file:, and for an address that is not absolute.
        const GCharPtr path(g_filename_from_uri(*uri, &host, nullptr));
        const GCharPtr hostName(host);
        if (path && (!hostName || g_strcmp0(hostName.get(), "localhost") == 0)) {
            paths.emplace_back(path.get());
        }
    }
    return paths;
}

DroppedPaths sortDropped(const std::vector<std::filesystem::path>& paths) {
    DroppedPaths sorted;
    for (const auto& path : paths) {
        std::error_code error;
        const auto status = std::filesystem::status(path, error);
        if (error) {
            continue;
        }
        if (std::filesystem::is_directory(status)) {
            ++sorted.folders;
        } else if (std::filesystem::is_regular_file(status) && ::access(path.c_str(), R_OK) == 0) {
            sorted.files.push_back(path);
        }
    }
    return sorted;
}

}  // namespace halvik::platform
