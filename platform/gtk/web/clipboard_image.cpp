#include "platform/gtk/web/clipboard_image.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {
namespace {

constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// The last chunk of every PNG: an empty IEND and its CRC.
constexpr unsigned char kPngEnd[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};

bool isWholePng(const guchar* data, gint length) {
    const auto size = static_cast<std::size_t>(std::max(length, 0));
    return data != nullptr && size >= sizeof kPngSignature + sizeof kPngEnd &&
           std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0 &&
           std::memcmp(data + size - sizeof kPngEnd, kPngEnd, sizeof kPngEnd) == 0;
}

// The first of `targets` in `known`.
std::optional<GdkAtom> firstOf(const std::vector<GdkAtom>& targets, GtkTargetList* known) {
    std::optional<GdkAtom> found;
    for (GdkAtom target : targets) {
        if (gtk_target_list_find(known, target, nullptr)) {
            found = target;
            break;
        }
    }
    gtk_target_list_unref(known);
    return found;
}

// The first of `targets` that gdk-pixbuf reads, image/png before any other.
std::optional<GdkAtom> imageTarget(const std::vector<GdkAtom>& targets) {
    const GdkAtom png = gdk_atom_intern_static_string("image/png");
    if (std::find(targets.begin(), targets.end(), png) != targets.end()) {
        return png;
    }
    GtkTargetList* images = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_image_targets(images, 0, FALSE);
    return firstOf(targets, images);
}

std::optional<GdkAtom> textTarget(const std::vector<GdkAtom>& targets) {
    GtkTargetList* texts = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_text_targets(texts, 0);
    return firstOf(targets, texts);
}

GBytesPtr pngOf(GtkSelectionData* selection) {
    gint length = 0;
    const guchar* data = gtk_selection_data_get_data_with_length(selection, &length);
    if (gtk_selection_data_get_target(selection) == gdk_atom_intern_static_string("image/png")) {
        return isWholePng(data, length) ? GBytesPtr(g_bytes_new(data, static_cast<gsize>(length))) : nullptr;
    }
    GObjectPtr<GdkPixbuf> image(gtk_selection_data_get_pixbuf(selection));
    gchar* buffer = nullptr;
    gsize size = 0;
    if (!image || !gdk_pixbuf_save_to_buffer(image.get(), &buffer, &size, "png", nullptr, nullptr)) {
        return nullptr;
    }
    return GBytesPtr(g_bytes_new_take(buffer, size));
}

// One read, from a window of its own: GtkClipboard's one window is shared with WebKit's own reads of the
// same paste, and a large image (sent in parts, X's INCR) read there beside them came back cut after its
// first part.
class Reading {
  public:
    Reading(GdkDisplay* display, std::function<void(ClipboardImage)> done)
        : done_(std::move(done)),
          requestor_(GTK_WIDGET(
              g_object_ref_sink(gtk_invisible_new_for_screen(gdk_display_get_default_screen(display))))) {
        gtk_widget_realize(requestor_.get());
    }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;
    ~Reading() {
        received_.reset();
        gtk_widget_destroy(requestor_.get());
    }

    // Takes itself over: it goes once `done` has been called.
    static void start(std::unique_ptr<Reading> reading) {
        Reading* self = reading.release();
        self->received_.emplace(self->requestor_.get(), "selection-received", G_CALLBACK(&Reading::received),
                                self);
        self->ask(gdk_atom_intern_static_string("TARGETS"));
    }

  private:
    void ask(GdkAtom target) {
        if (!gtk_selection_convert(requestor_.get(), GDK_SELECTION_CLIPBOARD, target, GDK_CURRENT_TIME)) {
            finish();
        }
    }

    static void received(GtkWidget*, GtkSelectionData* selection, guint, gpointer self) {
        runGuarded("clipboard image", [&] { static_cast<Reading*>(self)->answered(selection); });
    }

    // TARGETS, then the image, then the text, if offered.
    void answered(GtkSelectionData* selection) {
        const GdkAtom target = gtk_selection_data_get_target(selection);
        if (target == gdk_atom_intern_static_string("TARGETS")) {
            GdkAtom* targets = nullptr;
            gint count = 0;
            if (gtk_selection_data_get_targets(selection, &targets, &count)) {
                targets_.assign(targets, targets + count);
                g_free(targets);
            }
            const std::optional<GdkAtom> image = imageTarget(targets_);
            image ? ask(*image) : finish();
            return;
        }
        if (!read_.png) {
            read_.png = pngOf(selection);
            const std::optional<GdkAtom> text = read_.png ? textTarget(targets_) : std::nullopt;
            text ? ask(*text) : finish();
            return;
        }
        if (const GCharPtr text(reinterpret_cast<gchar*>(gtk_selection_data_get_text(selection))); text) {
            read_.text = text.get();
        }
        finish();
    }

    // Later, from the loop: GTK is still inside its own handling of the answer.
    void finish() { g_idle_add_full(G_PRIORITY_DEFAULT, &Reading::done, this, nullptr); }

    static gboolean done(gpointer self) {
        std::unique_ptr<Reading> reading(static_cast<Reading*>(self));
        runGuarded("clipboard image", [&] { reading->done_(std::move(reading->read_)); });
        return G_SOURCE_REMOVE;
    }

    std::function<void(ClipboardImage)> done_;
    GObjectPtr<GtkWidget> requestor_;
    std::optional<SignalConnection> received_;
    std::vector<GdkAtom> targets_;
    ClipboardImage read_;
};

}  // namespace

void readClipboardImage(GdkDisplay* display, std::function<void(ClipboardImage)> done) {
    Reading::start(std::make_unique<Reading>(display, std::move(done)));
}

}  // namespace halvik::platform
