#include "platform/gtk/web/neighbour_loads.h"

#include <memory>
#include <set>
#include <utility>

#include "platform/loopback_neighbours.h"

namespace halvik::platform {
namespace {

constexpr const char* kNamedKey = "halvik-neighbours-named";

// The addresses named so far in this run, kept with the web context that the main view and its pop-ups
// share.
std::set<std::string>& namedIn(WebKitWebContext* context) {
    auto* named = static_cast<std::set<std::string>*>(g_object_get_data(G_OBJECT(context), kNamedKey));
    if (named == nullptr) {
        auto owned = std::make_unique<std::set<std::string>>();
        named = owned.get();
        g_object_set_data_full(G_OBJECT(context), kNamedKey, owned.release(),
                               [](gpointer data) { delete static_cast<std::set<std::string>*>(data); });
    }
    return *named;
}

}  // namespace

NeighbourLoads::NeighbourLoads(WebKitWebView* view, std::vector<std::string> backend, NoticeSink& notices)
    : backend_(std::move(backend)), notices_(notices) {
    if (!backend_.empty()) {
        connections_.emplace_back(view, "resource-load-started", G_CALLBACK(&NeighbourLoads::loadStarted),
                                  this);
    }
}

void NeighbourLoads::loadStarted(WebKitWebView* view, WebKitWebResource*, WebKitURIRequest* request,
                                 gpointer self) {
    runGuarded("load of another local server", [&] {
        auto* own = static_cast<NeighbourLoads*>(self);
        const char* uri = webkit_uri_request_get_uri(request);
        const auto neighbour = uri != nullptr ? loopbackNeighbour(uri, own->backend_) : std::nullopt;
        if (neighbour && namedIn(webkit_web_view_get_context(view)).insert(*neighbour).second) {
            own->notices_.platformNotice(
                "another server on this computer gets no cookies of the CRM, nor a frame in its pages: " +
                *neighbour);
        }
    });
}

}  // namespace halvik::platform
