// DroppedFiles: files dragged onto the page from another program (a file manager) reach it as in a
// browser. WebKitGTK gives a page's drop no files from such a drag, so the shell takes the drag before
// WebKit sees it (these handlers run before the view's own): it reads the drag's uri list, plays
// dragenter, dragover and dragleave to the page with stand-ins of the files' types, and at a drop the
// page took gives it exactly the dropped files, through a file input of its own script world whose
// chooser it answers itself. WebKit makes them File objects read from disk as the page reads them: no
// bytes pass through the shell. A drag that starts in this program (the page's own) and one that names
// no local file or folder are left to WebKit; folders are not given, and a notice says so. Owned by
// GtkWebView, main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/dropped_paths.h"
#include "platform/glib_ptr.h"
#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

class DroppedFiles {
  public:
    // `view` and `notices` must outlive this object. Made before the view's upload field handler
    // (web_file_chooser.h): the chooser requests of its own input reach it first.
    DroppedFiles(WebKitWebView* view, NoticeSink& notices);
    DroppedFiles(const DroppedFiles&) = delete;
    DroppedFiles& operator=(const DroppedFiles&) = delete;
    ~DroppedFiles();

  private:
    enum class Phase {
        Reading,  // the uri list asked for, not yet here
        Files,    // names local files or folders: the shell's
        Others,   // WebKit's
    };
    struct Drag {
        GObjectPtr<GdkDragContext> context;
        Phase phase = Phase::Reading;
        DroppedPaths paths;
        std::vector<std::string>
            types;              // of paths.files, then "" a folder: what the page is told before the drop
        bool overView = false;  // between a motion over the view and its leave
        bool accepted = false;  // the page took the drop at its last dragover
        int x = 0;
        int y = 0;
        guint time = 0;
    };
    // The dropped files, for the one chooser request that names `token`.
    struct Grant {
        std::string token;
        std::vector<std::filesystem::path> files;
    };
    struct OverAnswer;

    static gboolean motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                           gpointer self);
    static void received(GtkWidget* widget, GdkDragContext* context, gint x, gint y, GtkSelectionData* data,
                         guint info, guint time, gpointer self);
    static void leave(GtkWidget* widget, GdkDragContext* context, guint time, gpointer self);
    static gboolean drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                         gpointer self);
    static gboolean chooserRequested(WebKitWebView*, WebKitFileChooserRequest* request, gpointer self);
    static gboolean left(gpointer self);
    static void overAnswered(GObject* view, GAsyncResult* result, gpointer answer);
    static void dropAnswered(GObject* view, GAsyncResult* result, gpointer self);

    bool moved(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time);
    void listRead(GtkSelectionData* data);
    bool dropped(GdkDragContext* context, int x, int y, guint time);
    bool answerChooser(WebKitFileChooserRequest* request);
    // Runs dragover (and dragenter) at the drag's position; its answer sets the drag's status.
    void askPage();
    void tellPageLeft();
    void giveFiles(Grant grant, int x, int y);
    void runInPage(const std::string& body, GVariant* arguments, GAsyncReadyCallback done, gpointer data);

    WebKitWebView* view_;
    NoticeSink& notices_;
    GObjectPtr<GCancellable> pending_;  // cancels script answers still on their way when this goes
    std::optional<Drag> drag_;          // the latest drag from another program
    std::optional<Grant> grant_;
    SourceHandle leaving_;  // the page's dragleave, unless a drop follows the leave at once
    std::vector<SignalConnection> connections_;
};

}  // namespace halvik::platform
