// KeyFileSettings: the settings store on a GLib key file (settings.ini), kept in memory and written
// atomically (a new file renamed over the old one). A burst of changes, such as the frames of a window
// drag, is written once, a short while after the last change; flush() and the destructor write what is still
// pending. Nothing is written at exit() by itself: whoever ends the process past the destructors calls
// flush() first. A write that fails stays pending and is tried again by the next flush() or delayed write.
// A file that cannot be parsed reads as empty and stays as it is until the next write replaces it. Main
// thread only: the delayed write is a main-context timeout.
#pragma once

#include <glib.h>

#include <filesystem>
#include <memory>

#include "platform/desktop.h"
#include "platform/glib_ptr.h"
#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

class KeyFileSettings final : public Settings {
  public:
    explicit KeyFileSettings(std::filesystem::path file, unsigned delayMilliseconds = 300);
    KeyFileSettings(const KeyFileSettings&) = delete;
    KeyFileSettings& operator=(const KeyFileSettings&) = delete;
    ~KeyFileSettings() override;

    std::optional<bool> boolean(const std::string& key) override;
    void setBoolean(const std::string& key, bool value) override;
    std::optional<std::string> text(const std::string& key) override;
    void setText(const std::string& key, const std::string& value) override;
    void flush() override;

    // $XDG_CONFIG_HOME/halvik-crm/settings.ini (by default ~/.config/halvik-crm/settings.ini).
    static std::filesystem::path defaultFile();
    // How many times the file has been written, for tests.
    int writes() const { return writes_; }

  private:
    void changed();
    static gboolean writeLater(gpointer self);

    const std::filesystem::path file_;
    const unsigned delayMilliseconds_;
    GKeyFilePtr keys_;
    SourceHandle pendingWrite_;
    bool dirty_ = false;
    int writes_ = 0;
};

}  // namespace halvik::platform
