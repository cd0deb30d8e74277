// Owning handles for GLib main-loop sources and GObject signal connections, and the guard every C
// callback runs C++ code through. Used by platform/gtk/ only, on the main thread.
#pragma once

#include <glib-object.h>

#include <exception>
#include <utility>

namespace halvik::platform {

// Runs `work` from a C callback: no exception may cross back into GLib.
template <typename Work>
void runGuarded(const char* what, Work&& work) noexcept {
    try {
        std::forward<Work>(work)();
    } catch (const std::exception& e) {
        g_critical("unhandled exception in %s: %s", what, e.what());
    } catch (...) {
        g_critical("unhandled exception in %s", what);
    }
}

// A main-context source, removed when the handle goes or is reset.
class SourceHandle {
  public:
    SourceHandle() = default;
    explicit SourceHandle(guint id) : id_(id) {}
    SourceHandle(const SourceHandle&) = delete;
    SourceHandle& operator=(const SourceHandle&) = delete;
    ~SourceHandle() { remove(); }
    void reset(guint id) {
        remove();
        id_ = id;
    }
    void remove() {
        if (id_ != 0) {
            g_source_remove(id_);
            id_ = 0;
        }
    }
    // For a source that has removed itself by returning G_SOURCE_REMOVE.
    void forget() { id_ = 0; }
    bool active() const { return id_ != 0; }

  private:
    guint id_ = 0;
};

// One signal handler, disconnected when the connection goes. It keeps a reference to the instance so
// that the disconnection never touches a finalized object.
class SignalConnection {
  public:
    SignalConnection(gpointer instance, const char* signal, GCallback handler, gpointer data,
                     GConnectFlags flags = GConnectFlags(0))
        : instance_(G_OBJECT(g_object_ref(instance))),
          id_(g_signal_connect_data(instance, signal, handler, data, nullptr, flags)) {}
    SignalConnection(SignalConnection&& other) noexcept
        : instance_(std::exchange(other.instance_, nullptr)), id_(std::exchange(other.id_, 0)) {}
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    SignalConnection& operator=(SignalConnection&&) = delete;
    ~SignalConnection() {
        if (instance_ == nullptr) {
            return;
        }
        if (g_signal_handler_is_connected(instance_, id_)) {
            g_signal_handler_disconnect(instance_, id_);
        }
        g_object_unref(instance_);
    }

  private:
    GObject* instance_;
    gulong id_;
};

}  // namespace halvik::platform
