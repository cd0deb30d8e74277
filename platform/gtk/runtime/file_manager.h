// Showing a file in the desktop's file manager: the org.freedesktop.FileManager1 interface's ShowItems on
// the session bus (the file's folder opened with the file selected) when someone owns that name, otherwise
// the folder alone through the desktop's default handler for it. Asynchronous: nothing waits for the file
// manager. Main thread only.
#pragma once

#include <functional>
#include <string>

namespace halvik::platform {

using OpenFailed = std::function<void(const std::string& reason)>;
// Hands a URI to the desktop's default handler (GtkDesktop::openExternally).
using OpenUri = std::function<void(const std::string& uri, OpenFailed failed)>;

// Shows the file at `path` (absolute); `openUri` opens its folder where no file manager answers on the bus.
// `failed` gets the reason later when neither works.
void showInFileManager(const std::string& path, OpenUri openUri, OpenFailed failed);

}  // namespace halvik::platform
