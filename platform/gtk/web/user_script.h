// An owned WebKit user script (a boxed type with a reference count of its own, not a GObject).
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

namespace halvik::platform {

struct UserScriptUnref {
    void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
};
using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptUnref>;

}  // namespace halvik::platform
