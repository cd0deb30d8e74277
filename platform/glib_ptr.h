// One owning type per GLib handle: a GObject reference, g_free'd memory, a GError, a GKeyFile, a GUri, a
// GBytes. Each
// is released when its owner goes. GLib only (no GTK), so the core and platform/gtk/ share it.
#pragma once

#include <glib-object.h>

#include <memory>

namespace halvik::platform {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object != nullptr) {
            g_object_unref(object);
        }
    }
};

// Holds one reference; reset() or the destructor drops it.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};

using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GKeyFileFree {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

using GKeyFilePtr = std::unique_ptr<GKeyFile, GKeyFileFree>;

struct GUriUnref {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};

using GUriPtr = std::unique_ptr<GUri, GUriUnref>;

struct GBytesUnref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

}  // namespace halvik::platform
