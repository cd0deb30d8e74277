// Loaded with LD_PRELOAD, this makes WebKit's web process draw nothing with GL while all else goes on:
// pages load and finish, frames are handed over, and the window shows only its background, as on a
// graphics stack whose GL path fails. Only WebKitWebProcess is touched; every other process the preload
// reaches (the shell, the network process, shells and tools) is left as it is, except that it hands its
// children this library alone: a sanitizer runtime preloaded before it for the shell stays out of the
// uninstrumented web process. With BLANK_GL_SHIM=no-context, GL draws on, but every eglCreateContext of the
// web process fails instead: a blank window in which the page's frames never come.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdbool.h>
#include <stdlib.h>

static void drawNothing(void) {}

// Own string helpers: a sanitizer's runtime, preloaded before this library, looks functions up through
// dlsym before it is ready to run its own strcmp.
static bool startsWith(const char* text, const char* prefix) {
    while (*prefix != '\0') {
        if (*text++ != *prefix++) {
            return false;
        }
    }
    return true;
}

static bool same(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

__attribute__((constructor)) static void preloadOnlyThis(void) {
    if (same(program_invocation_short_name, "WebKitWebProcess")) {
        return;
    }
    Dl_info self;
    if (dladdr((void*)&drawNothing, &self) != 0 && self.dli_fname != NULL) {
        setenv("LD_PRELOAD", self.dli_fname, 1);
    }
}

static bool inWebProcess(void) {
    static int known = -1;
    if (known < 0) {
        known = same(program_invocation_short_name, "WebKitWebProcess");
    }
    return known == 1;
}

static bool isDrawCall(const char* name) {
    if (name == NULL || !startsWith(name, "glDraw")) {
        return false;
    }
    const char* rest = name + 6;
    return startsWith(rest, "Arrays") || startsWith(rest, "Elements") || startsWith(rest, "RangeElements");
}

typedef void (*Function)(void);

static void* noContext(void* display, void* config, void* share, const int* attributes) {
    (void)display;
    (void)config;
    (void)share;
    (void)attributes;
    return NULL;  // EGL_NO_CONTEXT
}

// What the web process is given for `name` in place of the real function, if anything.
static void* replacement(const char* name) {
    if (name == NULL || !inWebProcess()) {
        return NULL;
    }
    static int contextsFail = -1;
    if (contextsFail < 0) {
        const char* mode = getenv("BLANK_GL_SHIM");
        contextsFail = mode != NULL && same(mode, "no-context");
    }
    if (contextsFail) {
        return same(name, "eglCreateContext") ? (void*)&noContext : NULL;
    }
    return isDrawCall(name) ? (void*)&drawNothing : NULL;
}
typedef void* (*Lookup)(void*, const char*);

// The real dlsym, reached through dlvsym, which is not wrapped.
static Lookup realDlsym(void) {
    static Lookup real = NULL;
    if (real == NULL) {
        real = (Lookup)dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
        if (real == NULL) {
            real = (Lookup)dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5");
        }
    }
    return real;
}

Function eglGetProcAddress(const char* name) {
    static Function (*real)(const char*) = NULL;
    if (real == NULL) {
        void* egl = dlopen("libEGL.so.1", RTLD_LAZY);
        real = egl != NULL ? (Function(*)(const char*))realDlsym()(egl, "eglGetProcAddress") : NULL;
    }
    void* instead = replacement(name);
    if (instead != NULL) {
        return (Function)instead;
    }
    return real != NULL ? real(name) : NULL;
}

// libepoxy resolves GL through dlsym and eglGetProcAddress (itself looked up with dlsym): both are
// answered here.
void* dlsym(void* handle, const char* name) {
    void* instead = replacement(name);
    if (instead != NULL) {
        return instead;
    }
    if (inWebProcess() && same(name, "eglGetProcAddress")) {
        return (void*)&eglGetProcAddress;
    }
    return realDlsym()(handle, name);
}
