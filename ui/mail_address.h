// What of a mailto: address the desktop's mail program is given. RFC 6068 lets an address carry any
// header, and mail programs read some of their own (Thunderbird's attachment=, Evolution's attach=) as a
// file to attach: a page must not choose files for the user's mail. No platform.
#pragma once

#include <string>

namespace halvik {

// `url` with only the fields that make a message (to, cc, bcc, subject, body, in-reply-to) in its
// query, in their order and spelling; any other address unchanged.
std::string withMessageFieldsOnly(const std::string& url);

}  // namespace halvik
