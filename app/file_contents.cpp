#include "app/file_contents.h"

#include <glib.h>

#include <memory>

namespace halvik {

std::optional<std::string> fileContents(const std::filesystem::path& path) {
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) {
        return std::nullopt;
    }
    const std::unique_ptr<gchar, decltype(&g_free)> owner(contents, g_free);
    return std::string(contents, length);
}

}  // namespace halvik
