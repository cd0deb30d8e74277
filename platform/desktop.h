// The desktop side of the platform layer: the main window with its web view, the settings file, the
// desktop's URL handler, alerts and the file chooser. The window part creates the window, and with it its
// web view, once through Desktop and keeps it for the whole run. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime_report.h"

namespace halvik::platform {

// A rectangle in desktop pixels, origin at the top left of the desktop, y growing downwards.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

// Why a load ended before any content of it arrived.
enum class LoadFailure {
    Network,          // no answer: refused, unreachable, timed out, or broken off
    Replaced,         // a newer load took its place before it had an answer
    StoppedByPolicy,  // a navigation decision cancelled it, or its response became a download
};

// A download the web view has started and holds until it is given a destination or cancelled.
class Download {
  public:
    virtual ~Download() = default;
    // The server's name for the file (from Content-Disposition or the address), never empty.
    virtual std::string suggestedFileName() = 0;
    // Exactly one of these, once: write to `path` (an absolute file path), or drop the download. A file
    // already at `path` is replaced only by a complete download, and is left as it was by one that fails
    // or is cancelled; the download's end is reported under `path`.
    virtual void saveTo(const std::string& path) = 0;
    virtual void cancel() = 0;
};

// A navigation or new-window action the web view asks about.
struct NavigationRequest {
    std::optional<std::string> url;  // none: the action has no address
    // The user's press on the view (a click, a key, a touch; numbered from 1 as they come) that started
    // the action; 0 when no user action did (a frame loading, a script's timer, a refresh, a script run
    // by the shell itself). Several actions may come from one press.
    std::uint64_t userAction = 0;
    // The page that asked, numbered from 0: the number grows each time a new page begins to show in the
    // view, not when a page changes itself or its frames.
    std::uint64_t page = 0;
};

// What a page's script asked of its new window with window.open's third argument, as WebKit read it.
// With no such argument every bar is there and no size is given.
struct PopupFeatures {
    int width = 0;  // 0: not given
    int height = 0;
    bool toolbar = true;
    bool locationbar = true;
    bool menubar = true;
    bool statusbar = true;
    bool scrollbars = true;
    bool resizable = true;
    bool operator==(const PopupFeatures&) const = default;
};

// A page's new window about to load its first address.
struct PopupRequest {
    NavigationRequest navigation;  // its url is always there
    bool byScript = false;         // window.open, not a link or form with a new-window target
    bool addressAtOpen = false;    // given to window.open, not to the empty window later
    // An empty window whose document the script wrote itself (a print preview): it has no address to
    // load anywhere else, and its url is about:blank.
    bool written = false;
    PopupFeatures features;
};

// What the web view does with a navigation.
enum class NavigationAnswer {
    Load,      // goes ahead in the view
    Drop,      // nothing loads, nothing is saved
    SaveOnly,  // goes ahead only as a download (a link offered with `download`): nothing of it is shown
};

// An item of the web view's right-click menu, by what it does with the address under the pointer.
enum class PageMenuAction {
    OpenLink,             // Open Link
    OpenLinkInNewWindow,  // Open Link in New Window
    DownloadLink,         // Download Linked File
    OpenMedia,            // Open Image, Video or Audio in New Window
    DownloadMedia,        // Download Image, Video or Audio
    OpenFrame,            // Open Frame in New Window
    Other,                // acts on the page itself: copy, paste, spelling, reload, media controls, ...
};

// What becomes of one item of that menu: kept as the view made it, left out, or replaced by an item that
// hands its address to the desktop.
enum class PageMenuChoice { Keep, LeaveOut, HandOut };

struct PageMenuAnswer {
    PageMenuChoice choice = PageMenuChoice::Keep;
    std::string label = {};  // the replacing item's title, for HandOut
};

// What a page asked to use, in a permission request.
enum class PermissionKind {
    Notifications,
    Camera,
    Microphone,
    CameraAndMicrophone,
    ScreenSharing,
    Location,
    PointerLock,
    ProtectedMedia,  // encrypted media's key system
    MediaDevices,    // the list of cameras and microphones
    Clipboard,
    StorageAccess,  // a site's own data while embedded in another
    MediaPlugins,   // installing missing media plugins
    Other,
};

struct PermissionRequest {
    PermissionKind kind = PermissionKind::Other;
    // The address of the page that asked (the request names no frame); none before the first load.
    std::optional<std::string> pageUrl;
};

// Files chosen for a page's upload field: the paths in the chooser's order, or none when cancelled.
using ChosenFiles = std::optional<std::vector<std::string>>;

class WebView;
class PopupEvents;

// A window of its own for a page's script pop-up: transient for the main window and centred on it, its
// web view sharing the main one's web data, settings and process. Made by the platform once PageEvents::
// placePopup asked for it, and reported to its PopupEvents; it lives until PopupEvents::popupClosed.
class PopupWindow {
  public:
    virtual ~PopupWindow() = default;
    virtual WebView& webView() = 0;
    virtual void setTitle(const std::string& title) = 0;
    // Whether it has the keyboard focus.
    virtual bool isActive() = 0;
    // Takes it off the screen now; popupClosed follows before this returns.
    virtual void close() = 0;
    // The desktop's file chooser and save dialog, modal to this window (see Window).
    virtual void chooseFiles(const std::string& title, bool multiple,
                             std::function<void(ChosenFiles)> done) = 0;
    virtual void chooseSaveLocation(const std::string& title, const std::string& suggestedName,
                                    const std::string& folder,
                                    std::function<void(std::optional<std::string>)> done) = 0;
};

// Where a pop-up goes.
struct PopupPlacement {
    enum class Kind {
        InPlace,    // as popupRequested: loaded in the view that asked, or handed out
        OwnWindow,  // a PopupWindow reporting to `events`
        Refused,    // nowhere: the page's new window closes
    };
    Kind kind = Kind::InPlace;
    PopupEvents* events = nullptr;  // OwnWindow: must stay until its popupClosed
};

// What the window and its web view report, on the main loop, to the few listeners the parts need: the
// window's own geometry (WindowEvents), the page's navigation and loads (PageEvents), what a page asks of
// the desktop (PageRequests), and notices for the log (NoticeSink). Every method has a default so that a
// listener overrides only what it needs.

// The window was moved, resized, put in or out of full screen, or the monitors changed.
class WindowEvents {
  public:
    virtual ~WindowEvents() = default;
    // `frame` is what Window::frame() now returns.
    virtual void windowFrameChanged(const Rect& frame) { (void)frame; }
    virtual void windowDidEnterFullScreen() {}
    virtual void windowDidExitFullScreen() {}
    // A monitor was added, removed or changed size.
    virtual void screensChanged() {}
    // The user closed the window (its close button, the window manager): it is hidden, not gone.
    virtual void windowClosed() {}
};

// Navigation and loads in the web view.
class PageEvents {
  public:
    virtual ~PageEvents() = default;
    // A navigation or new-window action wants to go to `request.url`, in the page or one of its frames.
    // Answered at once.
    virtual NavigationAnswer decideNavigation(const NavigationRequest& request) {
        (void)request;
        return NavigationAnswer::Load;
    }
    // A page asked for a new window that is to load in place (see placePopup). `request.url` is the
    // address it is to show (always there), also when a script gives an empty pop-up its address later.
    virtual void popupRequested(const NavigationRequest& request) { (void)request; }
    // A page's script opened a new window that now goes to its first address: asked before
    // popupRequested, which follows only for InPlace. Links with a new-window target are not asked.
    virtual PopupPlacement placePopup(const PopupRequest& request) {
        (void)request;
        return {};
    }
    // A load failed before any content of it arrived.
    virtual void provisionalLoadFailed(LoadFailure kind) { (void)kind; }
    // The process that renders the pages ended unexpectedly; the view shows nothing until the next load.
    virtual void contentProcessEnded() {}
    // A new page began to show in the view at `uri` (its load was committed): the view's history
    // (WebView::sessionState) now has it as its current page.
    virtual void pageCommitted(const std::string& uri) { (void)uri; }
    // A page finished loading; `title` is its title, possibly empty.
    virtual void pageFinished(const std::string& title) { (void)title; }
    // The page's title changed, with or without a load; possibly empty (a new page without a title yet).
    virtual void titleChanged(const std::string& title) { (void)title; }
    // A new page is about to show in the view, at `uri` (about:blank for a document loaded with loadHtml):
    // told once the answer for its address has come, before the page is laid out, and again as it begins
    // to show (its load is committed), which is the only time for a page that needed no answer.
    virtual void pageArriving(const std::string& uri) { (void)uri; }
    // The right-click menu is opening: what becomes of its item `action`, whose address (the link's, the
    // image's or the media's) is `address`. Answered at once.
    virtual PageMenuAnswer pageMenuItem(PageMenuAction action, const std::optional<std::string>& address) {
        (void)action;
        (void)address;
        return {};
    }
    // The user chose a menu item that hands `request.url` to the desktop; `request.userAction` is the
    // press that opened the menu.
    virtual void pageMenuHandOut(const NavigationRequest& request) { (void)request; }
    // The answer for the main page's address `request.url` has come, or its load failed before one did:
    // false keeps it off the view (nothing of it shows, the page before stays, a failure is no failure
    // of the CRM's). `request.userAction` is 0: the decision that let the address through knows whose
    // action it was. Answered at once.
    virtual bool pageMayShow(const NavigationRequest& request) {
        (void)request;
        return true;
    }
    // The user turned the scroll wheel with Ctrl held over the page: one step larger (`in`) or smaller.
    // The page itself never sees such a turn.
    virtual void zoomWheeled(bool in) { (void)in; }
    // A page with unsaved edits asks before it is left (its beforeunload handler): by a navigation, a
    // reload or a request to close. `answer` must be called once, maybe later: true to leave the page,
    // false to stay on it.
    virtual void leaveAsked(std::function<void(bool leave)> answer) { answer(true); }
    // The pointer came over a link to `url` (as the page wrote it, resolved), or left the last one (none).
    virtual void linkHovered(const std::optional<std::string>& url) { (void)url; }
};

// What a page asks of the desktop: files, downloads, permissions, and the clicks on its notifications.
class PageRequests {
  public:
    virtual ~PageRequests() = default;
    // A page's upload field asks for files; `answer` must be called once, maybe later.
    virtual void fileChooserRequested(bool multiple, std::function<void(ChosenFiles)> answer) {
        (void)multiple;
        answer(std::nullopt);
    }
    // A response the view will not show became a download; it waits for saveTo() or cancel().
    virtual void downloadStarted(std::shared_ptr<Download> download) { download->cancel(); }
    virtual void downloadFinished(const std::string& path) { (void)path; }
    virtual void downloadFailed(const std::string& path, const std::string& reason) {
        (void)path;
        (void)reason;
    }
    // A page asks for a permission; true grants it, false denies it. Answered at once, never by the user.
    virtual bool permissionRequested(const PermissionRequest& request) {
        (void)request;
        return false;
    }
    // The user activated (clicked) one of the page's notifications on the desktop.
    virtual void notificationActivated() {}
};

// The listeners of one pop-up window: its page's events and requests, and its own opening and end.
class PopupEvents : public PageEvents, public PageRequests {
  public:
    // The window shows; `window` stays valid until popupClosed.
    virtual void popupOpened(PopupWindow& window) { (void)window; }
    // The window is gone (its page or the user closed it, its web process ended, or close()); nothing
    // more is reported to this object.
    virtual void popupClosed() {}
};

// Something the platform had to work around (damaged web data, no sandbox, a missing dictionary, the
// desktop's low-memory warning), as one line for the application log.
class NoticeSink {
  public:
    virtual ~NoticeSink() = default;
    virtual void platformNotice(const std::string& line) { (void)line; }
};

// The listeners of one window and its web view; each must outlive the window.
struct WindowListeners {
    WindowEvents& window;
    PageEvents& page;
    PageRequests& requests;
    NoticeSink& notices;
};

// Editing commands for the focused content of the page.
enum class EditCommand { Undo, Redo, Cut, Copy, Paste, SelectAll };

// One item of a menu: a title, the keys that choose it, and what it does. An item without a title is a
// separator. Keys are written as GTK accelerators ("<Control>r", "<Control><Shift>h", "F11", "<Alt>Left");
// the first is the one the menu shows. A key goes to the focused page first, and chooses the item only
// when the page leaves it; the keys of a reserved item choose it whatever the page does with them.
struct MenuItem {
    std::string title;
    std::vector<std::string> keys;
    std::function<void()> activate;
    bool reserved = false;
};

struct Menu {
    std::string title;
    std::vector<MenuItem> items;
};

// A question with buttons, the first of them the default (Return).
struct Alert {
    std::string message;
    std::string details;
    std::vector<std::string> buttons;
};

// What Help → About shows, worded in the interface language: the program, its version, where its data and
// log lie, its licence, and the titles of the window and its one button.
struct AboutProgram {
    std::string title;
    std::string name;
    std::string version;  // "Version 0.1.0"
    std::string details;
    std::string licence;
    std::string close;
};

// The words of the find bar, in the interface language of the moment it opens.
struct FindBarTexts {
    std::string placeholder = {};  // in the empty search field
    std::string field = {};        // the search field's name for screen readers
    std::string previous = {};     // the buttons' tooltips
    std::string next = {};
    std::string close = {};
    // The count beside the field: the current match, from 1, of `total`; a total of 0 means not found.
    std::function<std::string(unsigned current, unsigned total)> count = {};
};

// A button of a notice: its title, and what a press on it does.
struct NoticeButton {
    std::string title;
    std::function<void()> press;
};

struct WebViewSettings {
    std::string applicationName;  // added to the user agent of every request
    bool backForwardGestures = false;
    // Spell checking in text fields with these dictionaries (e.g. "en_US"); none: off. A language with no
    // dictionary installed is left out.
    std::vector<std::string> spellingLanguages = {};
    // Origins ("http://127.0.0.1:8780") whose pages may show notifications without asking: their pages
    // find the permission granted from the start.
    std::vector<std::string> notificationOrigins = {};
    // Address beginnings ("http://127.0.0.1:8780/") at which alone a web document may load as the main
    // page: any other http or https one is blocked before its request leaves, once the engine's rule for
    // it is in place (PageEvents::pageMayShow stays the rule for what shows). None: nothing is blocked.
    std::vector<std::string> mainPageAddresses = {};
    // WebKit's web inspector: its context-menu item and Ctrl+Shift+I.
    bool developerTools = false;
    // Loaded (as by WebView::loadHtml) as soon as the view exists, so that the page's process starts
    // while the rest of the window is built. None: the view stays empty until its first load.
    std::string firstDocument = {};
    // Without a first document: an address loaded (as by WebView::loadUri) as soon as the view exists and
    // its parts are in place, before the rest of the window is built.
    std::string firstAddress = {};
    // The first document's words, drawn by the toolkit where the view cannot be made at once.
    std::string firstWords = {};
};

class WebView {
  public:
    virtual ~WebView() = default;
    // Replaces the content with `html`, loaded with no base URI (its address is about:blank).
    virtual void loadHtml(const std::string& html) = 0;
    // Loads `uri` with the protocol's cache policy and a 60-second limit.
    virtual void loadUri(const std::string& uri) = 0;
    // The address of what the view shows or is loading; none before the first load.
    virtual std::optional<std::string> currentUri() = 0;
    // The view's own history and reload; nothing happens where there is nothing to go to.
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void reload() = 0;
    virtual void edit(EditCommand command) = 0;
    // The zoom of the pages the view shows, 1.0 for their own size; it stays for the pages that follow.
    virtual void setZoom(double factor) = 0;
    // The desktop's print dialog for the page shown, modal to the window; returns once it is closed
    // (other events are handled meanwhile). Printing goes on after that, and cancelling changes nothing.
    // A page's own window.print() opens the same dialog, with the choices of the last print.
    virtual void print() = 0;
    // Asks the page whether it may be closed, as a browser closing a tab does: a page with unsaved edits
    // asks the user (PageEvents::leaveAsked). `answer` gets true once the page agrees, false when the user
    // stays; called once, later, on the main loop. The page stays shown either way.
    virtual void askToClose(std::function<void(bool agreed)> answer) = 0;
    // Fetches `uri` as a download of the page's (PageRequests::downloadStarted), never shown.
    virtual void download(const std::string& uri) = 0;
    // The view's history (its back/forward list with the current page and the scroll positions) as bytes
    // that outlive the page's process and the program; empty when there is none.
    virtual std::string sessionState() = 0;
    // Puts `state` (from sessionState, maybe of an earlier run) in place of the history and loads its
    // current page, as Back and Forward load theirs: its navigation is decided as any other. Also after
    // the page's process ended, whose successor it starts. False when `state` cannot be read (nothing
    // changes then).
    virtual bool restoreSession(const std::string& state) = 0;
};

// What a screen reader calls the window buttons, and their tooltips: in the interface language.
struct WindowButtonNames {
    std::string close = "Close";
    std::string minimize = "Minimize";
    std::string maximize = "Maximize";
};

struct WindowSettings {
    std::string title;
    int contentWidth = 0;
    int contentHeight = 0;
    WindowButtonNames buttonNames = {};
};

// The height of the window's top strip: the window buttons where the desktop's button layout puts them,
// the menus after the left end's buttons (at the left edge when there are none there).
inline constexpr int kTopStripHeight = 44;

// The one main window and the web view that fills it, owned together: the view goes with the window,
// after it. No server-side title bar, a 44-pixel drag strip with the window buttons over the top edge of
// the web view, resizable at its edges. Closing it only hides it. A frame is the content area on the
// desktop (no decorations), so a frame read back and set again gives the same window.
class Window {
  public:
    virtual ~Window() = default;
    virtual WebView& webView() = 0;
    virtual Rect frame() = 0;
    virtual void setFrame(const Rect& frame) = 0;
    virtual void setContentSize(int width, int height) = 0;
    // Centres the window on the work area of its monitor (the primary one before it is shown).
    virtual void center() = 0;
    // The work area (the monitor less panels and docks) of the monitor the window is on; none when the
    // desktop has no monitor.
    virtual std::optional<Rect> visibleScreenFrame() = 0;
    // The whole geometry of the monitor the window is on; none when the desktop has no monitor.
    virtual std::optional<Rect> screenFrame() = 0;
    // The work areas of every monitor.
    virtual std::vector<Rect> allVisibleScreenFrames() = 0;
    // Shows the window in front and gives it the keyboard focus.
    virtual void show() = 0;
    // Takes the window off the screen; show() brings it back. The program goes on running. The request
    // reaches the display before the call returns, so a blocking wait right after it shows no window.
    virtual void hide() = 0;
    virtual void minimize() = 0;
    // Puts `menus` into the window's top strip, after the window buttons, and makes their keys work while
    // the window has the focus. While the page has the focus, it sees every key first (see MenuItem).
    virtual void setMenuBar(std::vector<Menu> menus) = 0;
    // Asks `alert` in a dialog modal to this window and waits for the answer (other events, SIGTERM among
    // them, are handled meanwhile): the index of the chosen button, or -1 when the dialog was closed
    // (Escape, its close button).
    virtual int runAlert(const Alert& alert) = 0;
    virtual void setTitle(const std::string& title) = 0;
    // Shows `text` in one short line over the bottom of the page for a few seconds; it goes by itself,
    // takes no clicks, and a newer one replaces it.
    virtual void showNotice(const std::string& text) = 0;
    // A window about the program over this one; asked again, the same window comes to the front.
    virtual void showAbout(const AboutProgram& about) = 0;
    // The same line with `buttons` after it: it takes clicks, stays longer, and a press on a button runs
    // it and takes the notice away.
    virtual void showNoticeWithButtons(const std::string& text, std::vector<NoticeButton> buttons) = 0;
    // The find bar over the top right of the page, its field focused with its text selected: a live,
    // case-insensitive search of the main page that wraps around, with the count of matches; Return and
    // F3 go to the next match, with Shift to the previous; Escape closes it. closeFindBar takes it away,
    // clears the highlight and gives the page the focus back; nothing happens when it is not open.
    virtual void showFindBar(const FindBarTexts& texts) = 0;
    virtual void closeFindBar() = 0;
    // `text` (a link's address) in a small label at the bottom left of the page; none takes it away.
    virtual void showLinkTarget(const std::optional<std::string>& text) = 0;
    // Enters full-screen mode from a window, leaves it from full-screen mode.
    virtual void toggleFullScreen() = 0;
    virtual bool isFullScreen() = 0;
    // The desktop's file chooser titled `title`, modal to this window: files only, several exactly when
    // `multiple`.
    virtual void chooseFiles(const std::string& title, bool multiple,
                             std::function<void(ChosenFiles)> done) = 0;
    // The desktop's save dialog titled `title`, modal to this window, opened in `folder` with
    // `suggestedName`; asks before replacing a file. `done` gets the chosen path, or none when cancelled.
    virtual void chooseSaveLocation(const std::string& title, const std::string& suggestedName,
                                    const std::string& folder,
                                    std::function<void(std::optional<std::string>)> done) = 0;
};

// Key-value settings that survive the process (booleans and short texts). A value that is missing or
// cannot be read is none. Changes may be written to disk a little later; flush() writes them now.
class Settings {
  public:
    virtual ~Settings() = default;
    virtual std::optional<bool> boolean(const std::string& key) = 0;
    virtual void setBoolean(const std::string& key, bool value) = 0;
    virtual std::optional<std::string> text(const std::string& key) = 0;
    virtual void setText(const std::string& key, const std::string& value) = 0;
    virtual void flush() = 0;
};

// The program's item in the desktop's tray (the StatusNotifierItem protocol): its icon and a menu of
// its own.
struct StatusItemSettings {
    std::string title;          // the program's name, for the tray's tooltip
    std::string iconName;       // in the icon theme
    std::string iconThemePath;  // an icon theme folder of the program's own ("<prefix>/share/icons")
    // Titles and what they do (keys are not used); the first is also the tray's middle click.
    std::vector<MenuItem> menu;
};

// The item stays in a tray for as long as this object lives.
class StatusItem {
  public:
    virtual ~StatusItem() = default;
    // Whether a tray has taken the item in now.
    virtual bool inTray() = 0;
};

class Desktop {
  public:
    virtual ~Desktop() = default;
    // A hidden window with a new web view filling it, reporting to `listeners`.
    virtual std::unique_ptr<Window> createWindow(const WindowSettings& settings,
                                                 const WebViewSettings& content,
                                                 const WindowListeners& listeners) = 0;
    virtual Settings& settings() = 0;
    // Hands `url` to the desktop's default application for it. When the desktop cannot (no program for
    // the address), `failed` gets its reason later, on the main loop.
    virtual void openExternally(const std::string& url, std::function<void(const std::string&)> failed) = 0;
    // Shows the file at `path` in the desktop's file manager, selected, or opens its folder with the
    // default handler where no file manager answers on the session bus. `failed` as for openExternally.
    virtual void showInFolder(const std::string& path, std::function<void(const std::string&)> failed) = 0;
    // The user's download folder.
    virtual std::string downloadsFolder() = 0;
    // An item in the desktop's tray while it lives, also in a tray that appears later; where the desktop
    // has none, nothing shows and nothing is said.
    virtual std::unique_ptr<StatusItem> createStatusItem(const StatusItemSettings& settings) = 0;
    // One of the program's own notifications on the desktop (no sound, no actions); nothing happens where
    // the desktop has no notification service.
    virtual void notify(const std::string& title, const std::string& body) = 0;
    // Puts `text` on the desktop's clipboard (CLIPBOARD), for the user to paste elsewhere.
    virtual void copyToClipboard(const std::string& text) = 0;
    // The platform's own facts for a support request, read now (see RuntimeReport).
    virtual RuntimeReport runtimeReport() = 0;
    // The resident memory of process `pid` (one of the shell's children), read now.
    virtual ProcessMemory memoryOf(pid_t pid) = 0;
};

}  // namespace halvik::platform
