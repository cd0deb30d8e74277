// The script that plays a drag of files from another program to the page as a browser would: the drag
// events at the element under the pointer, with the files in their dataTransfer. Run by DroppedFiles in a
// script world of its own (the page neither sees nor changes its state), main frame and the frames of the
// page's origin below it.
#pragma once

#include <string>

namespace halvik::platform {

// The script world the drop events are made in.
inline constexpr const char* kDropWorld = "halvik-drop";

// Function bodies for webkit_web_view_call_async_javascript_function, with their arguments:
// - over (x, y: CSS pixels in the view; types: the files' types, one a line; count: how many):
//   dragenter (and dragleave for the element left) as the element under the pointer changes, then
//   dragover; returns whether the page takes the drop there (it cancelled the dragover). The files are
//   stand-ins without a name or bytes, as a browser gives none before the drop.
// - leave: dragleave at the element that had the drag.
// - drop (x, y, token): puts a file input in a closed shadow tree, whose chooser the shell answers with
//   the dropped files (its accept is `token`), and dispatches drop with those files where the last
//   dragover went; resolves to the number of files given, or -1 when none came.
std::string dropOverScript();
std::string dropLeaveScript();
std::string dropScript();

}  // namespace halvik::platform
