// DrawingMemory: the way of drawing that worked, remembered in a private folder (the cache folder,
// $XDG_CACHE_HOME/halvik-crm/) for the GPU, driver and WebKit it worked with, and the marker a start
// leaves while it sets up its graphics, cleared once its first page is painted. Files are written
// atomically (a new file renamed over the old one), 0600 in a 0700 folder; a record that cannot be read
// is set aside as drawing.ini.damaged and counts as none. Main thread; no state but the folder.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/drawing_way.h"

namespace halvik::platform {

class DrawingMemory {
  public:
    explicit DrawingMemory(std::filesystem::path folder) : folder_(std::move(folder)) {}

    std::optional<RememberedDrawing> remembered() const;
    bool remember(const RememberedDrawing& drawing) const;

    // The way the last start was setting up, if it ended before its first painted page.
    std::optional<DrawingWay> interrupted() const;
    bool markSettingUp(DrawingWay way) const;
    void clearMark() const;

    std::filesystem::path recordFile() const { return folder_ / "drawing.ini"; }
    std::filesystem::path markFile() const { return folder_ / "drawing.starting"; }

  private:
    bool writePrivately(const std::filesystem::path& file, const std::string& text) const;

    std::filesystem::path folder_;
};

}  // namespace halvik::platform
