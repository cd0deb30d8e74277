// The status page: one centred message on a light grey page, shown in the web view while the CRM starts
// or when something fails. The document is built here byte for byte; Page::showStatus loads it
// with no base URI.
#pragma once

#include <string>
#include <string_view>

namespace halvik {

// "&" becomes "&amp;", then "<" becomes "&lt;"; nothing else is touched.
std::string escapeMessage(std::string_view text);

// The whole document: a fixed 245-byte head, the escaped message, "</div></body>".
std::string statusPageDocument(std::string_view text);

}  // namespace halvik
