#include "app/file_contents.h"

#include <glib.h>

#include "platform/glib_ptr.h"

namespace halvik {

std::optional<std::string> fileContents(const std::filesystem::path& path) {
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) {
        return std::nullopt;
    }
    const platform::GCharPtr owner(contents);
    return std::string(contents, length);
}

}  // namespace halvik
