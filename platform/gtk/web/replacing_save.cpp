#include "platform/gtk/web/replacing_save.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/glib_ptr.h"
#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {
namespace {

constexpr const char* kSaveKey = "halvik-replacing-save";

// A hidden name beside `chosen` for mkstemp: ".NAME.XXXXXX", NAME cut short so that the whole stays well
// within a file name's 255 bytes.
std::string temporaryTemplate(const std::string& chosen) {
    const GCharPtr folder(g_path_get_dirname(chosen.c_str()));
    std::string name = GCharPtr(g_path_get_basename(chosen.c_str())).get();
    constexpr std::size_t kLongestKept = 200;
    if (name.size() > kLongestKept) {
        std::size_t cut = kLongestKept;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
            --cut;  // not inside a UTF-8 character
        }
        name.resize(cut);
    }
    const GCharPtr path(g_build_filename(folder.get(), ("." + name + ".XXXXXX").c_str(), nullptr));
    return path.get();
}

// Why `download`, reported finished, is not the whole file: WebKit finishes a download whose server
// closed the connection before the length it announced. Empty when it is whole, or when its length is
// not known (an encoded body's announced length is not the length of what is saved).
std::string shortOfItsLength(WebKitDownload* download) {
    WebKitURIResponse* response = webkit_download_get_response(download);
    if (response == nullptr) {
        return {};
    }
    const guint64 announced = webkit_uri_response_get_content_length(response);
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* encoding =
        headers != nullptr ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
    const bool identity = encoding == nullptr || g_ascii_strcasecmp(encoding, "identity") == 0;
    const guint64 received = webkit_download_get_received_data_length(download);
    if (!identity || announced == 0 || received >= announced) {
        return {};
    }
    return "the server sent " + std::to_string(received) + " of " + std::to_string(announced) + " bytes";
}

}  // namespace

void ReplacingSave::start(WebKitDownload* download, const std::string& chosen) {
    auto owned = std::make_unique<ReplacingSave>(chosen);
    ReplacingSave* save = owned.get();
    // Owned by the download and its handlers with it: no SignalConnection, which would keep the download
    // alive from its own data.
    g_object_set_data_full(G_OBJECT(download), kSaveKey, owned.release(),
                           [](gpointer data) { delete static_cast<ReplacingSave*>(data); });
    g_signal_connect(download, "failed", G_CALLBACK(&ReplacingSave::failed), save);
    g_signal_connect(download, "finished", G_CALLBACK(&ReplacingSave::finished), save);
    if (!save->makeTemporary()) {
        webkit_download_cancel(download);
        return;
    }
    // WebKit may replace the empty file made for it, and nothing else.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, save->temporary_.c_str());
}

const ReplacingSave* ReplacingSave::of(WebKitDownload* download) {
    return static_cast<const ReplacingSave*>(g_object_get_data(G_OBJECT(download), kSaveKey));
}

ReplacingSave::~ReplacingSave() {
    removeTemporary();
}

bool ReplacingSave::makeTemporary() {
    std::string path = temporaryTemplate(chosen_);
    const int fd = g_mkstemp_full(path.data(), O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        error_ = g_strerror(errno);
        return false;
    }
    ::close(fd);
    temporary_ = std::move(path);
    return true;
}

void ReplacingSave::removeTemporary() {
    if (!temporary_.empty()) {
        g_unlink(temporary_.c_str());  // WebKit may have removed it already
        temporary_.clear();
    }
}

void ReplacingSave::moveIntoPlace() {
    // WebKit wrote into the file made for it, which keeps its mode: customers' data stays the user's alone.
    if (g_rename(temporary_.c_str(), chosen_.c_str()) != 0) {
        error_ = g_strerror(errno);
        removeTemporary();
        return;
    }
    temporary_.clear();
}

void ReplacingSave::failed(WebKitDownload*, GError*, gpointer self) {
    auto* save = static_cast<ReplacingSave*>(self);
    save->failed_ = true;
    runGuarded("download clean-up", [save] { save->removeTemporary(); });
}

void ReplacingSave::finished(WebKitDownload* download, gpointer self) {
    auto* save = static_cast<ReplacingSave*>(self);
    if (save->failed_ || save->temporary_.empty()) {
        return;
    }
    runGuarded("download completion", [save, download] {
        save->error_ = shortOfItsLength(download);
        if (save->error_.empty()) {
            save->moveIntoPlace();
        } else {
            save->removeTemporary();
        }
    });
}

}  // namespace halvik::platform
