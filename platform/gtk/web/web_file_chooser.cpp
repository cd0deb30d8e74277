#include "platform/gtk/web/web_file_chooser.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/glib_ptr.h"

namespace halvik::platform {
namespace {

// A file chooser request answered at most once; one never answered is cancelled when the last copy of the
// answer goes.
class FileAnswer {
  public:
    explicit FileAnswer(WebKitFileChooserRequest* request)
        : request_(WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(request))) {}
    FileAnswer(const FileAnswer&) = delete;
    FileAnswer& operator=(const FileAnswer&) = delete;
    ~FileAnswer() {
        if (!answered_) {
            webkit_file_chooser_request_cancel(request_.get());
        }
    }
    void answer(const ChosenFiles& files) {
        if (std::exchange(answered_, true)) {
            return;
        }
        if (!files) {
            webkit_file_chooser_request_cancel(request_.get());
            return;
        }
        std::vector<const gchar*> paths;
        for (const auto& path : *files) {
            paths.push_back(path.c_str());
        }
        paths.push_back(nullptr);
        webkit_file_chooser_request_select_files(request_.get(), paths.data());
    }

  private:
    GObjectPtr<WebKitFileChooserRequest> request_;
    bool answered_ = false;
};

}  // namespace

WebFileChooser::WebFileChooser(WebKitWebView* view, PageRequests& events)
    : events_(events), connection_(view, "run-file-chooser", G_CALLBACK(&WebFileChooser::requested), this) {}

gboolean WebFileChooser::requested(WebKitWebView*, WebKitFileChooserRequest* request, gpointer self) {
    runGuarded("file chooser request", [&] {
        auto answer = std::make_shared<FileAnswer>(request);
        static_cast<WebFileChooser*>(self)->events_.fileChooserRequested(
            webkit_file_chooser_request_get_select_multiple(request),
            [answer](ChosenFiles files) { answer->answer(files); });
    });
    return TRUE;
}

}  // namespace halvik::platform
