// The real web view's permission requests and context menu: each request reaches the controller with
// what was asked and the page's address, and its answer is what the page gets (WebKit's mock camera and
// microphone stand in for devices Xvfb lacks); a misspelt word's context menu keeps WebKit's spelling
// guesses, and offers "Inspect Element" only with the developer tools on; a link's items are asked about
// with its address and left out or replaced as answered.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gtk/runtime/gtk_desktop.h"
#include "platform/gtk/web/gtk_web_view.h"
#include "tests/loopback_server.h"
#include "tests/test_support.h"
#include "tests/window/recording_events.h"
#include "tests/window/x_session.h"

namespace halvik {
namespace {

using platform::PermissionKind;
using testing::LoopbackServer;
using testing::runUntil;

class WebPermissionsTest : public ::testing::Test {
  protected:
    void open(const platform::WebViewSettings& settings) {
        window_ = desktop_.createWindow({.title = "Halvik CRM", .contentWidth = 900, .contentHeight = 600},
                                        settings, events_.listeners());
        window_->show();
    }
    platform::GtkWebView& webView() { return dynamic_cast<platform::GtkWebView&>(window_->webView()); }
    std::string title() {
        const char* text = webkit_web_view_get_title(webView().view());
        return text != nullptr ? text : "";
    }
    void run(const std::string& script) {
        webkit_web_view_evaluate_javascript(webView().view(), script.c_str(), -1, nullptr, nullptr, nullptr,
                                            nullptr, nullptr);
    }

    testing::TempDir temp_;
    testing::RecordingEvents events_;
    platform::GtkDesktop desktop_{nullptr, temp_ / "settings.ini"};
    std::unique_ptr<platform::Window> window_;
};

TEST_F(WebPermissionsTest, EachRequestIsAnsweredByTheControllerWithWhatWasAsked) {
    open({.applicationName = "HalvikCRMApp"});
    WebKitSettings* settings = webkit_web_view_get_settings(webView().view());
    webkit_settings_set_enable_media_stream(settings, TRUE);
    webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
    LoopbackServer server(200, LoopbackServer::Mode::Answer, "<title>page</title>");
    const std::string page = server.url("/");
    // As the shell does: a status page first, the backend's page after it (in a web process of its own).
    webView().loadHtml("<title>status</title>");
    ASSERT_TRUE(runUntil([&] { return title() == "status"; }));
    webView().loadUri(page);
    ASSERT_TRUE(runUntil([&] { return title() == "page"; }));

    const std::string media =
        "navigator.mediaDevices.getUserMedia(%s).then(() => document.title = 'allowed', "
        "e => document.title = e.name)";
    auto askMedia = [&](const std::string& constraints) {
        std::string script = media;
        script.replace(script.find("%s"), 2, constraints);
        return script;
    };
    struct Case {
        std::string script;
        bool grant;
        PermissionKind kind;
        std::string answer;  // what the page learns
    };
    const Case cases[] = {
        {askMedia("{video: true}"), false, PermissionKind::Camera, "NotAllowedError"},
        {askMedia("{audio: true}"), false, PermissionKind::Microphone, "NotAllowedError"},
        {askMedia("{audio: true, video: true}"), false, PermissionKind::CameraAndMicrophone,
         "NotAllowedError"},
        {"navigator.geolocation.getCurrentPosition(() => document.title = 'allowed', "
         "e => document.title = 'location ' + e.code)",
         false, PermissionKind::Location, "location 1"},
        {"Notification.requestPermission().then(p => document.title = p)", false,
         PermissionKind::Notifications, "denied"},
        {"Notification.requestPermission().then(p => document.title = p)", true,
         PermissionKind::Notifications, "granted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        events_.permissions.clear();
        events_.grant = c.grant;
        run("document.title = 'asking'");
        ASSERT_TRUE(runUntil([&] { return title() == "asking"; }));
        run(c.script);
        ASSERT_TRUE(runUntil([&] { return title() != "asking"; }));
        EXPECT_EQ(title(), c.answer);
        // Media requests may first ask for the device list; the request itself is there, with the page.
        const auto asked = std::find_if(events_.permissions.begin(), events_.permissions.end(),
                                        [&](const auto& r) { return r.kind == c.kind; });
        ASSERT_NE(asked, events_.permissions.end());
        EXPECT_EQ(asked->pageUrl, page);
    }
}

TEST_F(WebPermissionsTest, AFrameOfAnotherOriginIsDeniedByWebKitWithoutTheControllerBeingAsked) {
    // WebKit names no origin in most requests, so the controller judges them by the page's address: a
    // frame of another origin (a port of its own here) must never reach it, even on a click in the frame,
    // itself or through the about:blank frame it makes. WebKit denies those itself.
    LoopbackServer frame(
        200, LoopbackServer::Mode::Answer,
        "<body style='margin:0;height:100vh' onclick='ask()'><script>"
        "const report = (who, p) => parent.postMessage(who + ' ' + p, '*');"
        "onload = () => report('ready', '-');"
        "function ask() {"
        "  Notification.requestPermission().then(p => report('frame', p));"
        "  const inner = document.body.appendChild(document.createElement('iframe'));"
        "  inner.contentWindow.Notification.requestPermission().then(p => report('inner', p));"
        "  navigator.geolocation.getCurrentPosition(() => report('location', 'allowed'),"
        "                                           e => report('location', e.code));"
        "  navigator.mediaDevices.getUserMedia({video: true}).then(() => report('camera', 'allowed'),"
        "                                                         e => report('camera', e.name));"
        "}</script></body>");
    LoopbackServer server(200, LoopbackServer::Mode::Answer,
                          "<title>page</title><body style='margin:0'><iframe src='" + frame.url("/frame") +
                              "' style='border:0;width:400px;height:300px'></iframe><script>const seen = [];"
                              "addEventListener('message', e => { seen.push(e.data);"
                              "  document.title = seen.sort().join(', '); });</script>");
    // The page's origin may notify from the start, as the backend's does.
    open({.applicationName = "HalvikCRMApp", .notificationOrigins = {server.url("")}});
    WebKitSettings* settings = webkit_web_view_get_settings(webView().view());
    webkit_settings_set_enable_media_stream(settings, TRUE);
    webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
    events_.grant = true;  // what the page itself would be given
    webView().loadUri(server.url("/"));
    ASSERT_TRUE(runUntil([&] { return title() == "ready -"; })) << title();
    const auto at = testing::onScreen(webView().widget(), 200, 150);
    ASSERT_TRUE(testing::clickAt(at.x, at.y));
    ASSERT_TRUE(runUntil([&] {
        const std::string seen = title();
        return std::count(seen.begin(), seen.end(), ',') == 4;
    })) << title();
    EXPECT_EQ(title(), "camera NotAllowedError, frame denied, inner denied, location 1, ready -");
    EXPECT_TRUE(events_.permissions.empty())
        << events_.permissions.size() << " requests reached the controller";
}

// The actions of the context menu a right click at (x, y) of the view opens; the menu is not shown.
std::vector<WebKitContextMenuAction> contextMenuAt(platform::GtkWebView& view, int x, int y) {
    std::vector<WebKitContextMenuAction> actions;
    bool opened = false;
    struct Seen {
        std::vector<WebKitContextMenuAction>* actions;
        bool* opened;
    } seen{&actions, &opened};
    auto handler = +[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                       gpointer data) -> gboolean {
        auto* s = static_cast<Seen*>(data);
        for (GList* item = webkit_context_menu_get_items(menu); item != nullptr; item = item->next) {
            s->actions->push_back(
                webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(item->data)));
        }
        *s->opened = true;
        return TRUE;
    };
    platform::SignalConnection connection(view.view(), "context-menu", G_CALLBACK(handler), &seen);
    const auto at = testing::onScreen(view.widget(), x, y);
    EXPECT_TRUE(testing::xdotool({"mousemove", std::to_string(at.x), std::to_string(at.y), "click", "3"}));
    EXPECT_TRUE(runUntil([&] { return opened; }));
    return actions;
}

bool has(const std::vector<WebKitContextMenuAction>& actions, WebKitContextMenuAction action) {
    return std::find(actions.begin(), actions.end(), action) != actions.end();
}

TEST_F(WebPermissionsTest, AMisspeltWordsMenuHasGuessesAndTheInspectorIsThereOnlyWithDeveloperTools) {
    for (const bool tools : {false, true}) {
        SCOPED_TRACE(tools ? "developer tools on" : "developer tools off");
        window_.reset();
        open({.applicationName = "HalvikCRMApp", .spellingLanguages = {"en_US"}, .developerTools = tools});
        webView().loadHtml(
            "<!doctype html><body style='margin:0'><textarea id=f style='position:absolute;left:0;top:100px;"
            "width:600px;height:100px;font:32px sans-serif;border:0;padding:0'>wrold </textarea><script>"
            "addEventListener('keydown', e => { if (e.key == 'I') document.title = 'page got it'; });"
            "f.focus(); document.title = 'ready'</script></body>");
        ASSERT_TRUE(runUntil([&] { return title() == "ready"; }));
        const auto actions = contextMenuAt(webView(), 30, 120);
        EXPECT_TRUE(has(actions, WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS));
        EXPECT_EQ(has(actions, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT), tools);

        // Ctrl+Shift+I: the inspector's with the tools on (WebKit binds no key to it), the page's without.
        WebKitWebInspector* inspector = webkit_web_view_get_inspector(webView().view());
        const auto at = testing::onScreen(webView().widget(), 300, 120);
        ASSERT_TRUE(testing::clickAt(at.x, at.y));
        ASSERT_TRUE(testing::xdotool({"key", "--clearmodifiers", "ctrl+shift+i"}));
        if (tools) {
            EXPECT_TRUE(runUntil([&] { return webkit_web_inspector_get_web_view(inspector) != nullptr; }));
            EXPECT_EQ(title(), "ready");
        } else {
            EXPECT_TRUE(runUntil([&] { return title() == "page got it"; })) << title();
            EXPECT_EQ(webkit_web_inspector_get_web_view(inspector), nullptr);
        }
    }
}

TEST_F(WebPermissionsTest, ALinksItemsAreAskedAboutWithItsAddressAndLeftOutOrReplacedAsAnswered) {
    open({.applicationName = "HalvikCRMApp"});
    webView().loadHtml(
        "<!doctype html><body style='margin:0'><a href='https://example.com/place' style='position:absolute;"
        "left:0;top:100px;width:400px;height:100px;display:block'>map</a><script>document.title = 'ready'"
        "</script>");
    ASSERT_TRUE(runUntil([&] { return title() == "ready"; }));
    using platform::PageMenuAction;
    using platform::PageMenuChoice;
    events_.menuAnswer = [](PageMenuAction action) -> platform::PageMenuAnswer {
        if (action == PageMenuAction::OpenLink) {
            return {PageMenuChoice::HandOut, "Open Link in Browser"};
        }
        return {PageMenuChoice::LeaveOut};
    };
    const auto actions = contextMenuAt(webView(), 200, 150);
    const std::string link = "https://example.com/place";
    EXPECT_EQ(events_.menuItems, (std::vector<std::pair<PageMenuAction, std::string>>{
                                     {PageMenuAction::OpenLink, link},
                                     {PageMenuAction::OpenLinkInNewWindow, link},
                                     {PageMenuAction::DownloadLink, link}}));
    // The shell's own item in Open Link's place, Copy Link Address as it was, no separator left over.
    EXPECT_EQ(actions,
              (std::vector<WebKitContextMenuAction>{WEBKIT_CONTEXT_MENU_ACTION_CUSTOM,
                                                    WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD}));
}

}  // namespace
}  // namespace halvik
