#include "platform/gtk/runtime/soup_probe.h"

#include <libsoup/soup.h>

#include <cmath>
#include <memory>
#include <optional>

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

// The session and the message of a probe, set up the same way for both kinds of asking; false when the
// address does not parse.
bool prepare(ProbeRequest& request, const std::string& url) {
    // No proxy: the probe is for 127.0.0.1, whatever http_proxy says.
    request.session.reset(soup_session_new_with_options("proxy-resolver", nullptr, "max-conns", 1, nullptr));
    request.message.reset(soup_message_new(SOUP_METHOD_GET, url.c_str()));
    if (!request.message) {
        return false;
    }
    // A redirect is an answer: the server it names (a sign-in server, perhaps out of reach) is not ours.
    soup_message_add_flags(request.message.get(), static_cast<SoupMessageFlags>(SOUP_MESSAGE_NEW_CONNECTION |
                                                                                SOUP_MESSAGE_NO_REDIRECT));
    request.cancellable.reset(g_cancellable_new());
    return true;
}

guint milliseconds(double seconds) {
    return static_cast<guint>(std::llround(seconds * 1000.0));
}

bool answerOf(GObject* source, GAsyncResult* result) {
    GError* error = nullptr;
    GObjectPtr<GInputStream> body(soup_session_send_finish(SOUP_SESSION(source), result, &error));
    g_clear_error(&error);
    // Any HTTP status means a server answered; only a transport failure or the time limit does not.
    if (body) {
        g_input_stream_close(body.get(), nullptr, nullptr);
    }
    return body != nullptr;
}

void probeFinished(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ProbeRequest> request(static_cast<ProbeRequest*>(data));
    finish(std::move(request), answerOf(source, result));
}

void answeredHere(GObject* source, GAsyncResult* result, gpointer data) {
    auto* request = static_cast<ProbeRequest*>(data);
    request->done(answerOf(source, result));
}

gboolean cancelWaiting(gpointer cancellable) {
    g_cancellable_cancel(static_cast<GCancellable*>(cancellable));
    return G_SOURCE_REMOVE;
}

gboolean reportUnparsable(gpointer data) {
    finish(std::unique_ptr<ProbeRequest>(static_cast<ProbeRequest*>(data)), false);
    return G_SOURCE_REMOVE;
}

}  // namespace

void SoupProbe::get(const std::string& url, double timeoutSeconds, std::function<void(bool)> done) {
    auto request = std::make_unique<ProbeRequest>();
    request->done = std::move(done);
    if (!prepare(*request, url)) {
        // An address that does not parse cannot answer; report it from the main loop like any failure.
        g_idle_add(reportUnparsable, request.release());
        return;
    }
    request->timeout.reset(g_timeout_add(milliseconds(timeoutSeconds), cancelProbe, request.get()));
    auto* pending = request.release();
    soup_session_send_async(pending->session.get(), pending->message.get(), G_PRIORITY_DEFAULT,
                            pending->cancellable.get(), probeFinished, pending);
}

bool SoupProbe::answersNow(const std::string& url, double timeoutSeconds) {
    // The session, its connection and the time limit belong to this context alone: iterating it runs
    // nothing of the main loop's.
    const std::unique_ptr<GMainContext, void (*)(GMainContext*)> context(g_main_context_new(),
                                                                         g_main_context_unref);
    g_main_context_push_thread_default(context.get());
    std::optional<bool> answered;
    {
        ProbeRequest request;
        request.done = [&answered](bool ready) { answered = ready; };
        if (prepare(request, url)) {
            const std::unique_ptr<GSource, void (*)(GSource*)> limit(
                g_timeout_source_new(milliseconds(timeoutSeconds)), g_source_unref);
            g_source_set_callback(limit.get(), cancelWaiting, request.cancellable.get(), nullptr);
            g_source_attach(limit.get(), context.get());
            soup_session_send_async(request.session.get(), request.message.get(), G_PRIORITY_DEFAULT,
                                    request.cancellable.get(), answeredHere, &request);
            // A cancelled send still calls back, so this ends by the limit at the latest.
            while (!answered) {
                g_main_context_iteration(context.get(), TRUE);
            }
            g_source_destroy(limit.get());
        }
    }
    g_main_context_pop_thread_default(context.get());
    return answered.value_or(false);
}

}  // namespace halvik::platform
