#include "platform/gtk/runtime/key_file_settings.h"

#include <glib/gstdio.h>

#include <cerrno>

#include "platform/glib_ptr.h"

namespace halvik::platform {
namespace {

// All values live in one group.
constexpr const char* kGroup = "defaults";

}  // namespace

KeyFileSettings::KeyFileSettings(std::filesystem::path file, unsigned delayMilliseconds)
    : file_(std::move(file)), delayMilliseconds_(delayMilliseconds), keys_(g_key_file_new()) {
    GError* error = nullptr;
    if (!g_key_file_load_from_file(keys_.get(), file_.c_str(), G_KEY_FILE_KEEP_COMMENTS, &error)) {
        // Missing or unparsable: start empty. The file on disk is left alone until the next write.
        if (!g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT)) {
            g_warning("settings file %s ignored: %s", file_.c_str(), error->message);
        }
        g_clear_error(&error);
        keys_.reset(g_key_file_new());
    }
}

KeyFileSettings::~KeyFileSettings() {
    flush();
}

std::filesystem::path KeyFileSettings::defaultFile() {
    return std::filesystem::path(g_get_user_config_dir()) / "halvik-crm" / "settings.ini";
}

std::optional<bool> KeyFileSettings::boolean(const std::string& key) {
    GError* error = nullptr;
    const gboolean value = g_key_file_get_boolean(keys_.get(), kGroup, key.c_str(), &error);
    if (error != nullptr) {
        g_error_free(error);
        return std::nullopt;
    }
    return value != FALSE;
}

void KeyFileSettings::setBoolean(const std::string& key, bool value) {
    if (boolean(key) != value) {
        g_key_file_set_boolean(keys_.get(), kGroup, key.c_str(), value);
        changed();
    }
}

std::optional<std::string> KeyFileSettings::text(const std::string& key) {
    GCharPtr value(g_key_file_get_string(keys_.get(), kGroup, key.c_str(), nullptr));
    if (!value) {
        return std::nullopt;
    }
    return std::string(value.get());
}

void KeyFileSettings::setText(const std::string& key, const std::string& value) {
    if (text(key) != value) {
        g_key_file_set_string(keys_.get(), kGroup, key.c_str(), value.c_str());
        changed();
    }
}

void KeyFileSettings::changed() {
    dirty_ = true;
    // Each change pushes the write back, so a drag is written once it has come to rest.
    pendingWrite_.reset(g_timeout_add(delayMilliseconds_, &KeyFileSettings::writeLater, this));
}

gboolean KeyFileSettings::writeLater(gpointer self) {
    auto* settings = static_cast<KeyFileSettings*>(self);
    settings->pendingWrite_.forget();
    settings->flush();
    return G_SOURCE_REMOVE;
}

void KeyFileSettings::flush() {
    pendingWrite_.remove();
    if (!dirty_) {
        return;
    }
    const auto folder = file_.parent_path();
    GError* error = nullptr;
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0 ||
        !g_key_file_save_to_file(keys_.get(), file_.c_str(), &error)) {
        g_warning("settings not saved to %s: %s", file_.c_str(),
                  error != nullptr ? error->message : g_strerror(errno));
        g_clear_error(&error);
        return;  // still dirty: the next flush or delayed write tries again
    }
    dirty_ = false;
    writes_++;
}

}  // namespace halvik::platform
