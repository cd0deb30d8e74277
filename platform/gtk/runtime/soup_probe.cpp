#include "platform/gtk/runtime/soup_probe.h"

#include <libsoup/soup.h>

#include <cmath>
#include <memory>

#include "platform/glib_ptr.h"
#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {
namespace {

struct ProbeRequest {
    std::function<void(bool)> done;
    GObjectPtr<SoupSession> session;
    GObjectPtr<SoupMessage> message;
    GObjectPtr<GCancellable> cancellable;
    SourceHandle timeout;  // removed when the request goes, so it never fires on a finished probe
};

void finish(std::unique_ptr<ProbeRequest> request, bool answered) {
    runGuarded("probe completion", [&] { request->done(answered); });
}

gboolean cancelProbe(gpointer data) {
    auto* request = static_cast<ProbeRequest*>(data);
    request->timeout.forget();
    g_cancellable_cancel(request->cancellable.get());
    return G_SOURCE_REMOVE;
}

void probeFinished(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ProbeRequest> request(static_cast<ProbeRequest*>(data));
    GError* error = nullptr;
    GObjectPtr<GInputStream> body(soup_session_send_finish(SOUP_SESSION(source), result, &error));
    g_clear_error(&error);
    // Any HTTP status means a server answered; only a transport failure or the time limit does not.
    if (body) {
        g_input_stream_close(body.get(), nullptr, nullptr);
    }
    finish(std::move(request), body != nullptr);
}

gboolean reportUnparsable(gpointer data) {
    finish(std::unique_ptr<ProbeRequest>(static_cast<ProbeRequest*>(data)), false);
    return G_SOURCE_REMOVE;
}

}  // namespace

void SoupProbe::get(const std::string& url, double timeoutSeconds, std::function<void(bool)> done) {
    auto request = std::make_unique<ProbeRequest>();
    request->done = std::move(done);
    // No proxy: the probe is for 127.0.0.1, whatever http_proxy says.
    request->session.reset(soup_session_new_with_options("proxy-resolver", nullptr, "max-conns", 1, nullptr));
    request->message.reset(soup_message_new(SOUP_METHOD_GET, url.c_str()));
    if (!request->message) {
        // An address that does not parse cannot answer; report it from the main loop like any failure.
        g_idle_add(reportUnparsable, request.release());
        return;
    }
    // A redirect is an answer: the server it names (a sign-in server, perhaps out of reach) is not ours.
    soup_message_add_flags(request->message.get(), static_cast<SoupMessageFlags>(SOUP_MESSAGE_NEW_CONNECTION |
                                                                                 SOUP_MESSAGE_NO_REDIRECT));
    request->cancellable.reset(g_cancellable_new());
    const auto limit = static_cast<guint>(std::llround(timeoutSeconds * 1000.0));
    request->timeout.reset(g_timeout_add(limit, cancelProbe, request.get()));
    auto* pending = request.release();
    soup_session_send_async(pending->session.get(), pending->message.get(), G_PRIORITY_DEFAULT,
                            pending->cancellable.get(), probeFinished, pending);
}

}  // namespace halvik::platform
