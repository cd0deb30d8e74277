// The text Help → Copy Diagnostics puts on the clipboard, worded in Russian or English, and the notice
// that says it was copied. Pure functions; the hub calls them on the main thread with the language of
// that moment. The shell's log lines are shown scrubbed: addresses lose their query and fragment, and
// whatever looks like a key, a token, a password or a cookie is replaced, so that the text can go to
// anyone.
#pragma once

#include <string>
#include <string_view>

#include "common/diagnostics.h"

namespace halvik {

std::string diagnosticsText(const Diagnostics& facts, bool english);

// `line` with what must not leave the computer taken out (see above); the rest as it stands.
std::string scrubbedNote(std::string_view line);

std::string diagnosticsCopiedNotice(bool english);

}  // namespace halvik
