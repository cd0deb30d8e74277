// The name the save dialog offers for a download, from WebKit's suggestion and the download's address:
// the page's or the server's own name where it gave one, otherwise one made from the address. GLib only;
// called by WebDownloads on the main thread, and by its table test.
#pragma once

#include <string>
#include <string_view>

namespace halvik::platform {

// `suggested` is what WebKit offers in "decide-destination" (may be empty); `uri` the download's address.
// Never empty. A data: address has no name of its own: WebKit makes one from the text after its last "/"
// (the media type's end or a piece of the data), which is never offered; "download", with the media
// type's short subtype as its extension, is.
std::string offeredDownloadName(std::string_view uri, std::string_view suggested);

}  // namespace halvik::platform
