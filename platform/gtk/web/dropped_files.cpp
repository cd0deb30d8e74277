#include "platform/gtk/web/dropped_files.h"

#include <unistd.h>

#include <array>
#include <memory>
#include <utility>

#include "platform/gtk/web/drop_events_script.h"

namespace halvik::platform {
namespace {

GdkAtom uriListTarget() {
    return gdk_atom_intern_static_string("text/uri-list");
}

bool offersUriList(GdkDragContext* context) {
    for (GList* target = gdk_drag_context_list_targets(context); target != nullptr; target = target->next) {
        if (GDK_POINTER_TO_ATOM(target->data) == uriListTarget()) {
            return true;
        }
    }
    return false;
}

// The type a browser gives a file of this name: guessed from the name alone, "" when unknown.
std::string typeOf(const std::filesystem::path& file) {
    const GCharPtr contentType(g_content_type_guess(file.filename().c_str(), nullptr, 0, nullptr));
    const GCharPtr mime(contentType ? g_content_type_get_mime_type(contentType.get()) : nullptr);
    if (!mime || g_strcmp0(mime.get(), "application/octet-stream") == 0) {
        return "";
    }
    return mime.get();
}

// What the source is told: a copy whatever the page's dropEffect, so that no file manager ever deletes
// what it gave the page.
GdkDragAction copyAction(GdkDragContext* context) {
    return (gdk_drag_context_get_actions(context) & GDK_ACTION_COPY) != 0
               ? GDK_ACTION_COPY
               : gdk_drag_context_get_suggested_action(context);
}

// The drop's grant: unguessable, since a page's own upload field naming it would be given the files.
std::string newToken() {
    std::array<unsigned char, 16> bytes{};
    if (getentropy(bytes.data(), bytes.size()) != 0) {
        const GCharPtr uuid(g_uuid_string_random());  // no kernel randomness: still never seen by the page
        return std::string("application/x-halvik-drop-") + uuid.get();
    }
    std::string token = "application/x-halvik-drop-";
    for (const unsigned char byte : bytes) {
        constexpr const char* kHex = "0123456789abcdef";
        token += kHex[byte >> 4];
        token += kHex[byte & 0xF];
    }
    return token;
}

}  // namespace

struct DroppedFiles::OverAnswer {
    DroppedFiles* files;
    GObjectPtr<GdkDragContext> context;
    guint time;
};

DroppedFiles::DroppedFiles(WebKitWebView* view, NoticeSink& notices)
    : view_(view), notices_(notices), pending_(g_cancellable_new()) {
    connections_.emplace_back(view, "drag-motion", G_CALLBACK(&DroppedFiles::motion), this);
    connections_.emplace_back(view, "drag-data-received", G_CALLBACK(&DroppedFiles::received), this);
    connections_.emplace_back(view, "drag-leave", G_CALLBACK(&DroppedFiles::leave), this);
    connections_.emplace_back(view, "drag-drop", G_CALLBACK(&DroppedFiles::drop), this);
    connections_.emplace_back(view, "run-file-chooser", G_CALLBACK(&DroppedFiles::chooserRequested), this);
}

DroppedFiles::~DroppedFiles() {
    g_cancellable_cancel(pending_.get());
    connections_.clear();
}

gboolean DroppedFiles::motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                              gpointer self) {
    bool taken = false;
    runGuarded("drag motion",
               [&] { taken = static_cast<DroppedFiles*>(self)->moved(widget, context, x, y, time); });
    return taken ? TRUE : FALSE;
}

bool DroppedFiles::moved(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time) {
    // A drag from any of this program's widgets, the page's own included, grants nothing.
    if (gtk_drag_get_source_widget(context) != nullptr) {
        return false;
    }
    if (!drag_ || drag_->context.get() != context) {
        if (drag_ && drag_->phase == Phase::Files) {
            tellPageLeft();
        }
        drag_.reset();
        if (!offersUriList(context)) {
            return false;
        }
        drag_.emplace();
        drag_->context.reset(GDK_DRAG_CONTEXT(g_object_ref(context)));
        gtk_drag_get_data(widget, context, uriListTarget(), time);
    }
    if (drag_->phase == Phase::Others) {
        return false;
    }
    leaving_.remove();  // it came back before the page heard it had gone
    drag_->overView = true;
    drag_->x = x;
    drag_->y = y;
    drag_->time = time;
    // While the list is on its way the position waits for its answer: one answer each, or the source
    // loses track.
    if (drag_->phase == Phase::Files) {
        askPage();
    }
    return true;
}

void DroppedFiles::received(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data,
                            guint, guint, gpointer self) {
    auto* own = static_cast<DroppedFiles*>(self);
    if (!own->drag_ || own->drag_->context.get() != context || own->drag_->phase != Phase::Reading) {
        return;  // what WebKit asked for
    }
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    runGuarded("dropped uri list", [&] { own->listRead(data); });
}

void DroppedFiles::listRead(GtkSelectionData* data) {
    const guchar* bytes = gtk_selection_data_get_data(data);
    const gint length = gtk_selection_data_get_length(data);
    const std::string list =
        bytes != nullptr && length > 0 ? std::string(reinterpret_cast<const char*>(bytes), length) : "";
    drag_->paths = sortDropped(localPathsOf(list));
    if (drag_->paths.files.empty() && drag_->paths.folders == 0) {
        // A link or text: the next motion is WebKit's first of this drag, once this one is answered.
        drag_->phase = Phase::Others;
        if (drag_->overView) {
            gdk_drag_status(drag_->context.get(), GdkDragAction(0), drag_->time);
        }
        return;
    }
    drag_->phase = Phase::Files;
    for (const auto& file : drag_->paths.files) {
        drag_->types.push_back(typeOf(file));
    }
    // Until the drop a folder looks as in a browser: an item of kind file without a type.
    drag_->types.resize(drag_->types.size() + drag_->paths.folders);
    if (drag_->overView) {
        askPage();
    }
}

void DroppedFiles::leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer self) {
    auto* own = static_cast<DroppedFiles*>(self);
    if (!own->drag_ || own->drag_->context.get() != context || own->drag_->phase == Phase::Others) {
        return;
    }
    g_signal_stop_emission_by_name(widget, "drag-leave");
    own->drag_->overView = false;
    // GTK sends a leave just before each drop: the page hears of it only if no drop follows.
    own->leaving_.reset(g_idle_add(&DroppedFiles::left, own));
}

gboolean DroppedFiles::left(gpointer self) {
    auto* own = static_cast<DroppedFiles*>(self);
    own->leaving_.forget();
    runGuarded("drag left", [&] {
        if (own->drag_ && own->drag_->phase == Phase::Files) {
            own->tellPageLeft();
        }
    });
    return G_SOURCE_REMOVE;
}

gboolean DroppedFiles::drop(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, gpointer self) {
    bool taken = false;
    runGuarded("drop", [&] { taken = static_cast<DroppedFiles*>(self)->dropped(context, x, y, time); });
    return taken ? TRUE : FALSE;
}

bool DroppedFiles::dropped(GdkDragContext* context, int x, int y, guint time) {
    if (!drag_ || drag_->context.get() != context || drag_->phase == Phase::Others) {
        return false;
    }
    leaving_.remove();
    const Drag drag = std::move(*drag_);
    drag_.reset();
    const bool given = drag.phase == Phase::Files && drag.accepted && !drag.paths.files.empty();
    if (drag.phase == Phase::Files && drag.accepted && drag.paths.folders > 0) {
        notices_.platformNotice(given
                                    ? "folders dropped on the page were left out: only files are given to it"
                                    : "folders dropped on the page were refused: only files are given to it");
    }
    if (!given) {
        if (drag.phase == Phase::Files) {
            tellPageLeft();
        }
        gtk_drag_finish(context, FALSE, FALSE, time);
        return true;
    }
    giveFiles({.token = newToken(), .files = drag.paths.files}, x, y);
    gtk_drag_finish(context, TRUE, FALSE, time);
    return true;
}

void DroppedFiles::askPage() {
    const double zoom = webkit_web_view_get_zoom_level(view_);
    // WebKit takes no arrays as arguments: the types go one a line (none holds a line break).
    std::string types;
    for (std::size_t i = 0; i < drag_->types.size(); ++i) {
        types += (i > 0 ? "\n" : "") + drag_->types[i];
    }
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "x", "d", drag_->x / zoom);
    g_variant_dict_insert(&arguments, "y", "d", drag_->y / zoom);
    g_variant_dict_insert(&arguments, "types", "s", types.c_str());
    g_variant_dict_insert(&arguments, "count", "i", static_cast<gint32>(drag_->types.size()));
    auto answer = std::make_unique<OverAnswer>(OverAnswer{
        this, GObjectPtr<GdkDragContext>(GDK_DRAG_CONTEXT(g_object_ref(drag_->context.get()))), drag_->time});
    runInPage(dropOverScript(), g_variant_dict_end(&arguments), &DroppedFiles::overAnswered,
              answer.release());
}

void DroppedFiles::overAnswered(GObject* view, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<OverAnswer> answer(static_cast<OverAnswer*>(data));
    GError* raw = nullptr;
    const GObjectPtr<JSCValue> value(
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &raw));
    const GErrorPtr error(raw);
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return;  // this object has gone
    }
    auto& drag = answer->files->drag_;
    if (!drag || drag->context.get() != answer->context.get() || drag->phase != Phase::Files) {
        return;  // another drag by now
    }
    drag->accepted = value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get());
    gdk_drag_status(answer->context.get(),
                    drag->accepted ? copyAction(answer->context.get()) : GdkDragAction(0), answer->time);
}

void DroppedFiles::tellPageLeft() {
    runInPage(dropLeaveScript(), nullptr, nullptr, nullptr);
}

void DroppedFiles::giveFiles(Grant grant, int x, int y) {
    const double zoom = webkit_web_view_get_zoom_level(view_);
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "x", "d", x / zoom);
    g_variant_dict_insert(&arguments, "y", "d", y / zoom);
    g_variant_dict_insert(&arguments, "token", "s", grant.token.c_str());
    grant_ = std::move(grant);
    runInPage(dropScript(), g_variant_dict_end(&arguments), &DroppedFiles::dropAnswered, this);
}

void DroppedFiles::dropAnswered(GObject* view, GAsyncResult* result, gpointer self) {
    GError* raw = nullptr;
    const GObjectPtr<JSCValue> value(
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &raw));
    const GErrorPtr error(raw);
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return;
    }
    auto* own = static_cast<DroppedFiles*>(self);
    // The chooser request came before this answer, or never will: the grant ends here either way.
    own->grant_.reset();
    if (error || !value || !jsc_value_is_number(value.get()) || jsc_value_to_int32(value.get()) < 0) {
        runGuarded("drop notice", [&] {
            own->notices_.platformNotice(std::string("files dropped on the page did not reach it") +
                                         (error ? std::string(": ") + error->message : ""));
        });
    }
}

void DroppedFiles::runInPage(const std::string& body, GVariant* arguments, GAsyncReadyCallback done,
                             gpointer data) {
    webkit_web_view_call_async_javascript_function(view_, body.c_str(), -1, arguments, kDropWorld, nullptr,
                                                   done != nullptr ? pending_.get() : nullptr, done, data);
}

gboolean DroppedFiles::chooserRequested(WebKitWebView*, WebKitFileChooserRequest* request, gpointer self) {
    bool answered = false;
    runGuarded("dropped files chooser",
               [&] { answered = static_cast<DroppedFiles*>(self)->answerChooser(request); });
    return answered ? TRUE : FALSE;
}

bool DroppedFiles::answerChooser(WebKitFileChooserRequest* request) {
    const gchar* const* types = webkit_file_chooser_request_get_mime_types(request);
    if (!grant_ || types == nullptr || types[0] == nullptr || types[1] != nullptr ||
        grant_->token != types[0]) {
        return false;  // the page's own upload field
    }
    std::vector<const gchar*> paths;
    for (const auto& file : grant_->files) {
        paths.push_back(file.c_str());
    }
    paths.push_back(nullptr);
    webkit_file_chooser_request_select_files(request, paths.data());
    grant_.reset();
    return true;
}

}  // namespace halvik::platform
