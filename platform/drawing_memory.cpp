#include "platform/drawing_memory.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <string>
#include <system_error>

#include "common/file_contents.h"
#include "platform/files.h"
#include "platform/glib_ptr.h"

namespace halvik::platform {

namespace {

constexpr const char* kGroup = "drawing";

std::optional<std::string> keyOf(GKeyFile* file, const char* key) {
    GErrorPtr error;
    GError* raw = nullptr;
    const GCharPtr value(g_key_file_get_string(file, kGroup, key, &raw));
    error.reset(raw);
    if (!value) {
        return std::nullopt;
    }
    return std::string(value.get());
}

}  // namespace

std::optional<RememberedDrawing> DrawingMemory::remembered() const {
    const auto text = fileContents(recordFile());
    if (!text) {
        return std::nullopt;
    }
    const GKeyFilePtr file(g_key_file_new());
    GError* raw = nullptr;
    const bool parsed =
        g_key_file_load_from_data(file.get(), text->data(), text->size(), G_KEY_FILE_NONE, &raw);
    const GErrorPtr error(raw);
    const auto gpu = parsed ? keyOf(file.get(), "gpu") : std::nullopt;
    const auto driver = parsed ? keyOf(file.get(), "driver-version") : std::nullopt;
    const auto webkit = parsed ? keyOf(file.get(), "webkit") : std::nullopt;
    const auto way = parsed ? keyOf(file.get(), "way") : std::nullopt;
    const auto named = way ? wayNamed(*way) : std::nullopt;
    if (!gpu || !driver || !webkit || !named) {
        // Kept for whoever wants to see what went wrong, out of the way of the next start.
        std::error_code ignored;
        std::filesystem::rename(recordFile(), folder_ / "drawing.ini.damaged", ignored);
        return std::nullopt;
    }
    return RememberedDrawing{.stack = {.gpu = *gpu, .driverVersion = *driver, .webkit = *webkit},
                             .way = *named};
}

bool DrawingMemory::remember(const RememberedDrawing& drawing) const {
    const GKeyFilePtr file(g_key_file_new());
    g_key_file_set_string(file.get(), kGroup, "gpu", drawing.stack.gpu.c_str());
    g_key_file_set_string(file.get(), kGroup, "driver-version", drawing.stack.driverVersion.c_str());
    g_key_file_set_string(file.get(), kGroup, "webkit", drawing.stack.webkit.c_str());
    g_key_file_set_string(file.get(), kGroup, "way", std::string(wayName(drawing.way)).c_str());
    gsize length = 0;
    const GCharPtr text(g_key_file_to_data(file.get(), &length, nullptr));
    return writePrivately(recordFile(), std::string(text.get(), length));
}

std::optional<DrawingWay> DrawingMemory::interrupted() const {
    const auto text = fileContents(markFile());
    if (!text) {
        return std::nullopt;
    }
    // A marker cut short still says that the start ended early: its way is then the first.
    const std::string name = text->substr(0, text->find('\n'));
    return wayNamed(name).value_or(DrawingWay::Default);
}

bool DrawingMemory::markSettingUp(DrawingWay way) const {
    return writePrivately(markFile(), std::string(wayName(way)) + "\n");
}

void DrawingMemory::clearMark() const {
    std::error_code ignored;
    std::filesystem::remove(markFile(), ignored);
}

bool DrawingMemory::writePrivately(const std::filesystem::path& file, const std::string& text) const {
    if (createPrivateFolders(folder_)) {
        return false;  // the folder cannot be made: why is no matter here
    }
    return g_file_set_contents_full(file.c_str(), text.data(), static_cast<gssize>(text.size()),
                                    G_FILE_SET_CONTENTS_CONSISTENT, 0600, nullptr) != FALSE;
}

}  // namespace halvik::platform
