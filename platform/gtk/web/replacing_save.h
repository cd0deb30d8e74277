// ReplacingSave: where a download is written once the user chose its path. WebKit writes it to a private
// temporary file beside that path (WebKit removes its destination when a download fails, and refuses one
// that exists), and only a complete download is renamed over the path; after a failure, a cancellation
// or a body cut short of its announced length (which WebKit reports finished) only the temporary file
// goes, and a file the user had at the path is never touched. Attached to its
// WebKitDownload, it lives as long as that, so a download that ends after its view is gone still lands.
// Used by WebDownloads, main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace halvik::platform {

class ReplacingSave {
  public:
    // Gives `download` a temporary file beside `chosen` as its destination; where none can be made
    // (a folder the user may not write), cancels it and keeps why.
    static void start(WebKitDownload* download, const std::string& chosen);
    // The save given to `download`, or null where it was never given a destination. Its "failed" and
    // "finished" are handled before handlers connected with G_CONNECT_AFTER run.
    static const ReplacingSave* of(WebKitDownload* download);

    const std::string& chosen() const { return chosen_; }
    // Why the save failed on this side (the temporary file not made or not renamed, the body cut short);
    // empty otherwise.
    const std::string& error() const { return error_; }

    explicit ReplacingSave(std::string chosen) : chosen_(std::move(chosen)) {}
    ReplacingSave(const ReplacingSave&) = delete;
    ReplacingSave& operator=(const ReplacingSave&) = delete;
    ~ReplacingSave();

  private:
    bool makeTemporary();
    void removeTemporary();
    void moveIntoPlace();
    static void failed(WebKitDownload* download, GError* error, gpointer self);
    static void finished(WebKitDownload* download, gpointer self);

    std::string chosen_;
    std::string temporary_;  // empty once renamed or removed
    std::string error_;
    bool failed_ = false;  // WebKit reports "finished" after "failed" too
};

}  // namespace halvik::platform
