// FileDialogs: the desktop's own file dialogs for one window (GtkFileChooserNative, so a sandbox's portal
// is used): the chooser for a page's upload field and the save dialog for a download. Each is modal to the
// window, returns at once and answers through its callback, with no nested main loop. Open dialogs are
// kept until they answer, answered ones dropped on idle, outside their own signal. Owned by CRMWindow,
// main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/desktop.h"
#include "platform/gtk/runtime/idle_swept_list.h"

namespace halvik::platform {

class FileDialogs {
  public:
    // `parent` must outlive this object.
    explicit FileDialogs(GtkWindow* parent);
    FileDialogs(const FileDialogs&) = delete;
    FileDialogs& operator=(const FileDialogs&) = delete;
    ~FileDialogs();

    // Titled `title`, files only, several exactly when `multiple`.
    void chooseFiles(const std::string& title, bool multiple, std::function<void(ChosenFiles)> done);
    // Titled `title`, opened in `folder` with `suggestedName`; asks before replacing a file.
    void chooseSaveLocation(const std::string& title, const std::string& suggestedName,
                            const std::string& folder, std::function<void(std::optional<std::string>)> done);
    // The dialog waiting for its answer, if any (for tests).
    GtkFileChooserNative* waiting() const;

  private:
    struct Dialog;

    // Shows `dialog` (a new one, owned from here on); `answer` gets its chooser when accepted, else null.
    void open(GtkFileChooserNative* dialog, std::function<void(GtkFileChooser*)> answer);
    static void answered(GtkNativeDialog* dialog, gint response, gpointer self);

    GtkWindow* parent_;
    IdleSweptList<Dialog> dialogs_;
};

}  // namespace halvik::platform
