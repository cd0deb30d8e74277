#include "ui/navigation.h"

#include <glib.h>

#include <string_view>

#include "app/app_delegate.h"
#include "platform/glib_ptr.h"
#include "services/backend.h"

namespace halvik {
namespace {

constexpr const char* kBackendHost = "127.0.0.1";

using platform::GUriPtr;

GUriPtr parse(const std::string& url) {
    // GUri reads a C string: text after a NUL would escape the decision, so such text is no address.
    if (url.find('\0') != std::string::npos) {
        return nullptr;
    }
    // No normalisation: hosts are compared as the text the address holds.
    return GUriPtr(g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr));
}

// The port written in the address. The web view writes addresses in their standard form, which leaves out
// a web scheme's own port: "http://127.0.0.1/" is port 80, so a backend on port 80 stays in the window. Any
// other address without a port has none (-1), and never matches.
int portOf(GUri& uri, const std::string& scheme) {
    const int written = g_uri_get_port(&uri);
    if (written != -1) {
        return written;
    }
    if (scheme == "http") {
        return 80;
    }
    return scheme == "https" ? 443 : -1;
}

// Host "127.0.0.1" as written, at `port`.
bool isBackend(GUri& uri, std::int64_t port) {
    const char* host = g_uri_get_host(&uri);
    // A web view reads "\" as "/" in a web address, so one in what GUri takes for the user name hides
    // another host in front of this one.
    const char* userinfo = g_uri_get_userinfo(&uri);
    const bool hostHidden =
        userinfo != nullptr && std::string_view(userinfo).find('\\') != std::string_view::npos;
    return host != nullptr && !hostHidden && std::string_view(host) == kBackendHost &&
           portOf(uri, g_uri_get_scheme(&uri)) == port;
}

bool handedToTheDesktop(const char* scheme) {
    const std::string s = scheme != nullptr ? scheme : "";
    return s == "http" || s == "https" || s == "mailto";
}

}  // namespace

bool isBackendPage(const std::string& url, std::int64_t port) {
    const GUriPtr uri = parse(url);
    return uri && std::string_view(g_uri_get_scheme(uri.get())) == "http" && isBackend(*uri, port);
}

std::optional<std::string> hostOf(const std::string& url) {
    const GUriPtr uri = parse(url);
    if (!uri || g_uri_get_host(uri.get()) == nullptr) {
        return std::nullopt;
    }
    return std::string(g_uri_get_host(uri.get()));
}

NavigationVerdict navigationVerdict(const std::optional<std::string>& url, std::int64_t port) {
    if (!url || url->empty()) {
        return NavigationVerdict::Cancel;
    }
    const GUriPtr uri = parse(*url);
    if (!uri) {
        return NavigationVerdict::Cancel;
    }
    const std::string scheme = g_uri_get_scheme(uri.get());
    if (scheme == "about") {
        return NavigationVerdict::Allow;
    }
    if (scheme == "data") {
        return NavigationVerdict::SaveOnly;
    }
    if (scheme == "blob") {
        // The origin of a blob is that of the web address inside it; any other inside has none.
        const GUriPtr inside = parse(url->substr(url->find(':') + 1));
        const char* insideScheme = inside ? g_uri_get_scheme(inside.get()) : nullptr;
        const bool web = insideScheme != nullptr && (std::string_view(insideScheme) == "http" ||
                                                     std::string_view(insideScheme) == "https");
        return web && isBackend(*inside, port) ? NavigationVerdict::Allow : NavigationVerdict::Cancel;
    }
    if (isBackend(*uri, port)) {
        return NavigationVerdict::Allow;
    }
    return handedToTheDesktop(scheme.c_str()) ? NavigationVerdict::HandOver : NavigationVerdict::Cancel;
}

platform::NavigationAnswer AppDelegate::decideNavigation(const platform::NavigationRequest& request) {
    switch (navigationVerdict(request.url, config_.port)) {
        case NavigationVerdict::Allow:
            return platform::NavigationAnswer::Load;
        case NavigationVerdict::SaveOnly:
            return platform::NavigationAnswer::SaveOnly;
        case NavigationVerdict::HandOver:
            handOver(request);
            return platform::NavigationAnswer::Drop;
        case NavigationVerdict::Cancel:
            break;
    }
    return platform::NavigationAnswer::Drop;
}

void AppDelegate::handOver(const platform::NavigationRequest& request) {
    switch (handOuts_.judge(request)) {
        case HandOuts::Outcome::Open:
            platform_.desktop.openExternally(*request.url);
            break;
        case HandOuts::Outcome::Note:
            note("not opened on the desktop, no click or key of the user asked for it: " + *request.url);
            break;
        case HandOuts::Outcome::Quiet:
            break;
    }
}

void AppDelegate::popupRequested(const platform::NavigationRequest& request) {
    // Decided before it is loaded: an address the window must not show goes to the desktop (or nowhere)
    // and leaves the page as it is, with no load started for it. One to be saved only has no page to
    // load it in.
    if (webView_ && request.url && decideNavigation(request) == platform::NavigationAnswer::Load) {
        webView_->loadUri(*request.url);
    }
}

void AppDelegate::provisionalLoadFailed(platform::LoadFailure kind) {
    // A load replaced by a newer one, or stopped by a decision, failed nothing the user asked for: the page
    // they are on stays.
    if (kind == platform::LoadFailure::Network) {
        showNotResponding();
    }
}

void AppDelegate::contentProcessEnded() {
    // A blank window otherwise; Ctrl+R brings the CRM back.
    showNotResponding();
}

void AppDelegate::showNotResponding() {
    const std::string folder = displayedFolder(config_.dataDir, config_.homeDir);
    showMessage(
        L("CRM не отвечает. Нажмите Ctrl+R, чтобы повторить. Подробности в файле app.log в папке «" + folder +
              "».",
          "The CRM is not responding. Press Ctrl+R to retry. Details are in app.log in “" + folder + "”."));
}

void AppDelegate::pageFinished(const std::string& title) {
    titleChanged(title);
}

void AppDelegate::titleChanged(const std::string& title) {
    // Status pages have no title and leave the last one in place.
    if (window_ && !title.empty()) {
        window_->setTitle(title);
    }
}

void AppDelegate::fileChooserRequested(bool multiple, std::function<void(platform::ChosenFiles)> answer) {
    if (!window_) {
        answer(std::nullopt);
        return;
    }
    window_->chooseFiles(multiple, std::move(answer));
}

void AppDelegate::downloadStarted(std::shared_ptr<platform::Download> download) {
    if (!window_) {
        download->cancel();
        return;
    }
    window_->chooseSaveLocation(download->suggestedFileName(), platform_.desktop.downloadsFolder(),
                                [download](std::optional<std::string> path) {
                                    if (path) {
                                        download->saveTo(*path);
                                    } else {
                                        download->cancel();
                                    }
                                });
}

void AppDelegate::downloadFinished(const std::string& path) {
    note("download saved: " + path);
}

void AppDelegate::downloadFailed(const std::string& path, const std::string& reason) {
    note("download failed: " + path + ": " + reason);
}

void AppDelegate::goBack() {
    if (webView_) {
        webView_->goBack();
    }
}

void AppDelegate::goForward() {
    if (webView_) {
        webView_->goForward();
    }
}

void AppDelegate::goHome() {
    if (!backendTakesReload()) {
        loadHome();
    }
}

void AppDelegate::reload() {
    if (!webView_ || backendTakesReload()) {
        return;
    }
    // Only the host is compared: a status page (no host) reloads as the home page, which is what its
    // text asks for.
    const auto current = webView_->currentUri();
    const std::optional<std::string> host = current ? hostOf(*current) : std::nullopt;
    if (host == std::optional<std::string>(kBackendHost)) {
        webView_->reload();
    } else {
        loadHome();
    }
}

void AppDelegate::showWindow() {
    if (window_) {
        window_->show();
    }
}

}  // namespace halvik
