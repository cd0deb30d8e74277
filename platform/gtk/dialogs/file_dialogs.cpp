#include "platform/gtk/dialogs/file_dialogs.h"

#include <memory>
#include <utility>
#include <vector>

#include "platform/glib_ptr.h"

namespace halvik::platform {

// Ended once answered.
struct FileDialogs::Dialog : Sweepable {
    GObjectPtr<GtkFileChooserNative> dialog;
    std::optional<SignalConnection> response;
    std::function<void(GtkFileChooser*)> answer;
    ~Dialog() {
        response.reset();
        if (!ended()) {
            gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog.get()));
        }
    }
};

FileDialogs::FileDialogs(GtkWindow* parent) : parent_(parent), dialogs_("file dialog clean-up") {}

FileDialogs::~FileDialogs() = default;

void FileDialogs::chooseFiles(const std::string& title, bool multiple,
                              std::function<void(ChosenFiles)> done) {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(title.c_str(), parent_, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), multiple);
    open(dialog, [done = std::move(done)](GtkFileChooser* chooser) {
        if (chooser == nullptr) {
            done(std::nullopt);
            return;
        }
        std::vector<std::string> paths;
        GSList* files = gtk_file_chooser_get_filenames(chooser);
        for (GSList* file = files; file != nullptr; file = file->next) {
            paths.emplace_back(static_cast<const char*>(file->data));
        }
        g_slist_free_full(files, g_free);
        done(std::move(paths));
    });
}

void FileDialogs::chooseSaveLocation(const std::string& title, const std::string& suggestedName,
                                     const std::string& folder,
                                     std::function<void(std::optional<std::string>)> done) {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(title.c_str(), parent_, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    gtk_file_chooser_set_current_name(chooser, suggestedName.c_str());
    open(dialog, [done = std::move(done)](GtkFileChooser* chosen) {
        const GCharPtr path(chosen != nullptr ? gtk_file_chooser_get_filename(chosen) : nullptr);
        done(path ? std::optional<std::string>(path.get()) : std::nullopt);
    });
}

void FileDialogs::open(GtkFileChooserNative* dialog, std::function<void(GtkFileChooser*)> answer) {
    auto open = std::make_unique<Dialog>();
    open->dialog.reset(dialog);
    open->answer = std::move(answer);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    open->response.emplace(dialog, "response", G_CALLBACK(&FileDialogs::answered), this);
    dialogs_.add(std::move(open));
    // Returns at once: the answer comes through "response", with no nested main loop here.
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

GtkFileChooserNative* FileDialogs::waiting() const {
    const Dialog* open = dialogs_.find([](const Dialog& d) { return !d.ended(); });
    return open != nullptr ? open->dialog.get() : nullptr;
}

void FileDialogs::answered(GtkNativeDialog* dialog, gint response, gpointer self) {
    auto* dialogs = static_cast<FileDialogs*>(self);
    Dialog* open = dialogs->dialogs_.find(
        [dialog](const Dialog& d) { return GTK_NATIVE_DIALOG(d.dialog.get()) == dialog && !d.ended(); });
    if (open == nullptr) {
        return;
    }
    dialogs->dialogs_.end(*open);
    // Moved out: the answer may open the next dialog, which grows the list.
    auto answer = std::move(open->answer);
    GtkFileChooser* chooser = response == GTK_RESPONSE_ACCEPT ? GTK_FILE_CHOOSER(dialog) : nullptr;
    runGuarded("file dialog answer", [&] { answer(chooser); });
}

}  // namespace halvik::platform
