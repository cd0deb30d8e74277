// Reads the image on the desktop's clipboard as PNG bytes, for a paste the user started. Used by
// PastedImages, main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/glib_ptr.h"

namespace halvik::platform {

struct ClipboardImage {
    GBytesPtr png;                    // null: no image
    std::optional<std::string> text;  // the text offered beside the image, if any
};

// Calls `done` once, later, with the image on `display`'s CLIPBOARD as PNG: the owner's own bytes when it
// offers image/png, otherwise the first image type it offers that gdk-pixbuf reads, converted; and the
// text it offers beside it. No image when the clipboard holds none, its owner does not answer, or its PNG
// is cut short; then no text either.
void readClipboardImage(GdkDisplay* display, std::function<void(ClipboardImage)> done);

}  // namespace halvik::platform
