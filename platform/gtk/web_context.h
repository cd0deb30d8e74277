// The web context of the shell's web view: web data kept like a browser's, in private folders of the
// program's own (cookies in an SQLite store, localStorage, IndexedDB and the HTTP cache beside it), and
// the page's web process under bubblewrap where the machine can run it. What went wrong on the way (a
// damaged cookie store, a folder that cannot be made, no sandbox) comes back as notices, one line each,
// for the application log; the context is made whatever happens. The steps are free functions so that
// tests run them on folders and programs of their own. Main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/glib_ptr.h"
#include "platform/gtk/sandbox_trial.h"

namespace halvik::platform {

// Where the web data goes: `data` for what must survive (cookies, localStorage, IndexedDB), `cache` for
// what may be thrown away (the HTTP cache).
struct WebDataFolders {
    std::filesystem::path data;
    std::filesystem::path cache;
};

// $XDG_DATA_HOME/halvik-crm and $XDG_CACHE_HOME/halvik-crm.
WebDataFolders defaultWebDataFolders();

// A cookie store that is not an SQLite database (or cannot be read) is moved aside as `store` +
// ".damaged", replacing an older one. The notice to log when that happened; with `keepInMemory` set,
// the store could not even be moved and must not be used this run.
struct CookieStoreCheck {
    std::optional<std::string> notice;
    bool keepInMemory = false;
};
CookieStoreCheck setAsideDamagedCookieStore(const std::filesystem::path& store);

// WebKit's own memory monitor in this process reads /proc/meminfo every 5 s for as long as the program
// runs: more than everything else the idle shell does. Unless the user's environment already decides
// (WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR), it is switched off; the page's web process goes on watching
// its own footprint, and the desktop's low-memory warnings take the monitor's place (watchLowMemory).
// Call before any thread starts: WebKit reads the variable once, when the first context is made.
void quietMemoryPressureMonitor();

struct WebContext {
    GObjectPtr<WebKitWebContext> context;
    std::vector<std::string> notices;
};

// A new context on `folders` (in memory when they cannot be used), sandboxed when `tools` allow it.
WebContext createWebContext(const WebDataFolders& folders, const SandboxTools& tools = {});

// What the log says when the desktop warned of low memory at `level` (GMemoryMonitorWarningLevel) and the
// web view's memory cache was given back.
std::string lowMemoryNotice(int level);

// Turns spell checking in text fields on with `languages` (off when there are none). WebKit leaves out a
// language whose dictionary is not installed; a notice for each of those, for the application log.
std::vector<std::string> setSpellChecking(WebKitWebContext* context,
                                          const std::vector<std::string>& languages);

// The shell's one context, made on the first call on the default folders; its notices go to `events`
// (and to standard error) then. Later calls return the same context. From then on, each low-memory
// warning of the desktop empties the context's memory cache, with a notice.
WebKitWebContext* shellWebContext(NoticeSink& events);

}  // namespace halvik::platform
