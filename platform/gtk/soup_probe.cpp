#include "platform/gtk/soup_probe.h"

#include <libsoup/soup.h>

#include <cmath>
#include <exception>
#include <memory>

namespace halvik::platform {
namespace {

struct ProbeRequest {
    std::function<void(bool)> done;
    SoupSession* session = nullptr;
    SoupMessage* message = nullptr;
    GCancellable* cancellable = nullptr;
    guint timeoutSource = 0;

    ~ProbeRequest() {
        if (timeoutSource != 0) {
            g_source_remove(timeoutSource);
        }
        g_clear_object(&cancellable);
        g_clear_object(&message);
        g_clear_object(&session);
    }
};

gboolean cancelProbe(gpointer data) {
    auto* request = static_cast<ProbeRequest*>(data);
    request->timeoutSource = 0;
    g_cancellable_cancel(request->cancellable);
    return G_SOURCE_REMOVE;
}

void probeFinished(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ProbeRequest> request(static_cast<ProbeRequest*>(data));
    GError* error = nullptr;
    GInputStream* body = soup_session_send_finish(SOUP_SESSION(source), result, &error);
    // Any HTTP status means a server answered; only a transport failure or the time limit does not.
    const bool answered = body != nullptr;
    if (body != nullptr) {
        g_input_stream_close(body, nullptr, nullptr);
        g_object_unref(body);
    }
    g_clear_error(&error);
    try {
        request->done(answered);
    } catch (const std::exception& e) {
        g_critical("unhandled exception in probe completion: %s", e.what());
    }
}

}  // namespace

void SoupProbe::get(const std::string& url, double timeoutSeconds, std::function<void(bool)> done) {
    auto request = std::make_unique<ProbeRequest>();
    request->done = std::move(done);
    // No proxy: the probe is for 127.0.0.1, whatever http_proxy says.
    request->session = soup_session_new_with_options("proxy-resolver", nullptr, "max-conns", 1, nullptr);
    request->message = soup_message_new(SOUP_METHOD_GET, url.c_str());
    if (request->message == nullptr) {
        // An address that does not parse cannot answer; report it from the main loop like any failure.
        auto* raw = request.release();
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                std::unique_ptr<ProbeRequest> failed(static_cast<ProbeRequest*>(data));
                failed->done(false);
                return G_SOURCE_REMOVE;
            },
            raw, nullptr);
        return;
    }
    soup_message_add_flags(request->message, SOUP_MESSAGE_NEW_CONNECTION);
    request->cancellable = g_cancellable_new();
    const auto limit = static_cast<guint>(std::llround(timeoutSeconds * 1000.0));
    request->timeoutSource = g_timeout_add(limit, cancelProbe, request.get());
    auto* raw = request.release();
    soup_session_send_async(raw->session, raw->message, G_PRIORITY_DEFAULT, raw->cancellable, probeFinished,
                            raw);
}

}  // namespace halvik::platform
