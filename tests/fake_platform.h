// FakePlatform: a recording platform for tests of the hub and its parts. Time is virtual: posted work,
// delayed work and timer ticks run only when a test advances the clock (advance/runUntil), in time order;
// sleep() moves the clock on without running anything, as a blocked main thread would. Children and probe
// answers are scripted.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace halvik::testing {

class FakeQueue final : public platform::MainQueue, public platform::Clock {
  public:
    // Clock
    double now() override { return now_; }
    void sleep(double seconds) override;

    // MainQueue
    void post(platform::Task task) override { postAfter(0, std::move(task)); }
    void postAfter(double seconds, platform::Task task) override;
    std::unique_ptr<platform::Timer> repeat(double intervalSeconds, platform::Task tick) override;
    std::unique_ptr<platform::SignalWatch> onSigterm(platform::Task handler) override;

    // Runs everything due up to now + seconds, in time order, leaving the clock there.
    void advance(double seconds);
    // Runs what is due now (posted work included).
    void drain() { advance(0); }
    // Each timer tick fires this much later than its schedule (negative: earlier). Test knob for
    // timers that do not tick at exact multiples of their interval.
    void setTickJitter(std::function<double(int tickNumber)> jitter) { jitter_ = std::move(jitter); }

    int liveTimers() const;
    double slept() const { return slept_; }
    // Work posted or delayed and not yet run (timer ticks included).
    std::size_t pending() const { return pending_.size(); }
    // Delivers SIGTERM as the real watch does: its handler runs on the queue, if a watch is installed.
    void sendSigterm();

  private:
    struct TimerState;
    class FakeTimer;
    void scheduleTick(const std::shared_ptr<TimerState>& timer);

    double now_ = 1'000'000.0;
    double slept_ = 0;
    std::uint64_t seq_ = 0;
    std::multimap<std::pair<double, std::uint64_t>, platform::Task> pending_;
    std::vector<std::weak_ptr<TimerState>> timers_;
    std::function<double(int)> jitter_;
    std::weak_ptr<platform::Task> sigterm_;
};

// A child whose life is scripted against the virtual clock.
struct FakeChildScript {
    bool launchFails = false;
    std::string launchError = "No such file or directory";
    double endsAfter = -1;  // seconds after launch; negative: runs until signalled
    bool ignoresSigterm = false;
    double sigtermDelay = 0;                   // seconds it takes to end after SIGTERM
    double sigkillDelay = 0;                   // seconds it takes to end after SIGKILL (stuck in the kernel)
    int exitStatus = 0;                        // when it ends by itself
    std::function<void()> atLaunch = nullptr;  // runs as a successful launch returns (e.g. writes a marker)
};

class FakeChild final : public platform::ChildTask {
  public:
    FakeChild(FakeQueue& clock, platform::ChildSpec spec, FakeChildScript script)
        : clock_(clock), spec_(std::move(spec)), script_(script) {}
    bool launch(std::string& error) override;
    bool isRunning() override;
    void terminate() override;
    void kill() override;
    pid_t processId() const override { return launched_ ? 4242 : 0; }
    // The end is reported on the queue once the clock has reached it, as a child watch would.
    void onEnd(std::function<void(platform::ChildExit)> ended) override { ended_ = std::move(ended); }

    // Ends now, on its own (a crash, the out-of-memory killer), if running.
    void end(platform::ChildExit how);

    const platform::ChildSpec& spec() const { return spec_; }
    bool launched() const { return launched_; }
    std::vector<int> signals;                // in the order received
    std::function<void(int)> whenSignalled;  // called with each signal as it is received
    double launchedAt = 0;

  private:
    // Ends at `at` (earlier than a planned end only) with `how`.
    void endAt(double at, platform::ChildExit how);

    FakeQueue& clock_;
    platform::ChildSpec spec_;
    FakeChildScript script_;
    bool launched_ = false;
    double endAt_ = -1;  // negative: not ending
    platform::ChildExit how_;
    std::function<void(platform::ChildExit)> ended_;
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

class FakeLauncher final : public platform::ProcessLauncher {
  public:
    explicit FakeLauncher(FakeQueue& clock) : clock_(clock) {}
    std::shared_ptr<platform::ChildTask> prepare(platform::ChildSpec spec) override;

    FakeChildScript nextScript;  // used for every child prepared from now on
    std::vector<std::shared_ptr<FakeChild>> prepared;

  private:
    FakeQueue& clock_;
};

// Answers probes from a script: each answer is (ready, seconds it takes). An answer slower than the
// probe's limit arrives as "not ready" when the limit passes.
class FakeProbe final : public platform::HttpProbe {
  public:
    explicit FakeProbe(FakeQueue& queue) : queue_(queue) {}
    void get(const std::string& url, double timeoutSeconds, std::function<void(bool)> done) override;
    // From `nowAnswers` (when empty: not answered), the url and the limit recorded in `nowAsked`.
    bool answersNow(const std::string& url, double timeoutSeconds) override;

    struct Answer {
        bool ready = false;
        double seconds = 0.01;
    };
    std::deque<Answer> answers;  // when empty: not ready, at once
    std::vector<std::string> urls;
    std::vector<double> timeouts;
    std::deque<bool> nowAnswers;
    std::vector<std::pair<std::string, double>> nowAsked;

  private:
    FakeQueue& queue_;
};

// Settings kept in memory; flush() is counted.
class FakeSettings final : public platform::Settings {
  public:
    std::optional<bool> boolean(const std::string& key) override;
    void setBoolean(const std::string& key, bool value) override { booleans[key] = value; }
    std::optional<std::string> text(const std::string& key) override;
    void setText(const std::string& key, const std::string& value) override { texts[key] = value; }
    void flush() override { flushes++; }

    std::map<std::string, bool> booleans;
    std::map<std::string, std::string> texts;
    int flushes = 0;
};

class FakeDesktop;

// Records "run", "hold", "quit asked" and "exit N" instead of running a loop or ending the process.
class FakeApplication final : public platform::Application {
  public:
    int run(platform::ApplicationEvents& events) override;
    void terminate() override;
    void exit(int status) override { calls.push_back("exit " + std::to_string(status)); }
    // The desktop activates the program (a start, or a start while it runs).
    void activate();
    // The display connection breaks: the hub hears of it, then the process would end with 1.
    void loseDisplay();
    // A SIGTERM caught by the application object itself.
    void sigterm() { routeSigterm(events_); }

    std::vector<std::string> calls;

  private:
    platform::ApplicationEvents* events_ = nullptr;
};

class FakeWebView final : public platform::WebView {
  public:
    FakeWebView(FakeDesktop& desktop, platform::WebViewSettings settings)
        : settings(std::move(settings)), desktop_(desktop) {}
    void loadHtml(const std::string& html) override;
    void loadUri(const std::string& uri) override;
    std::optional<std::string> currentUri() override { return current; }
    void goBack() override;
    void goForward() override;
    void reload() override;
    void edit(platform::EditCommand command) override;
    void setZoom(double factor) override;
    void print() override;
    // Each ask is an "ask to close" effect. A page without unsaved edits agrees at once; one with them asks
    // `page` (PageEvents::leaveAsked), as WebKit does, and agrees when the answer is to leave. A page that
    // agrees lets go of its view, as WebKit's does: `closedByPage` runs after the answer.
    void askToClose(std::function<void(bool agreed)> answer) override;
    void download(const std::string& uri) override { downloads.push_back(uri); }
    // The history is "session:" + the current address; a state of that form loads its address again
    // (a "restoreSession ADDRESS" effect), any other is unreadable.
    std::string sessionState() override { return current ? "session:" + *current : ""; }
    bool restoreSession(const std::string& state) override;
    // The page at `uri` begins to show, as the real view reports it once its load was committed.
    void commit(const std::string& uri);

    const platform::WebViewSettings settings;
    platform::PageEvents* page = nullptr;  // set by the window that holds the view
    std::function<void()> closedByPage;    // set by a pop-up window: its page closing closes it
    bool unsavedEdits = false;
    // A page busy in a script: asks to close wait here for the test to answer them (or never).
    bool busy = false;
    std::vector<std::function<void(bool agreed)>> closeAsksWaiting;
    std::vector<std::string> htmlLoads;
    std::vector<std::string> uriLoads;
    std::vector<std::string> downloads;        // addresses fetched as downloads
    std::vector<std::string> restored;         // the states given to restoreSession, readable or not
    std::vector<platform::EditCommand> edits;  // each also an "edit" effect
    std::optional<std::string> current;        // about:blank after loadHtml, the address after loadUri
    double zoom = 1.0;                         // each change also a "zoom FACTOR" effect (e.g. "zoom 1.25")

  private:
    FakeDesktop& desktop_;
};

// A download of fixed bytes, as WebKit's behaves once the platform has given it a destination: the bytes
// land in a private temporary beside the chosen path and take its place only once all of them are
// written, so that a file already there is replaced whole or not at all; a cancel touches nothing. The
// end is reported to `requests`, as the real view's downloads are.
class FakeDownload final : public platform::Download {
  public:
    FakeDownload(platform::PageRequests& requests, std::string suggestedName, std::string bytes)
        : requests_(requests), suggestedName_(std::move(suggestedName)), bytes_(std::move(bytes)) {}
    std::string suggestedFileName() override { return suggestedName_; }
    void saveTo(const std::string& path) override;
    void cancel() override { decided_ = true; }

  private:
    platform::PageRequests& requests_;
    std::string suggestedName_;
    std::string bytes_;
    bool decided_ = false;
};

// A window on a virtual screen: center() uses the desktop's visible screen frame, toggleFullScreen()
// flips `fullScreen`.
class FakeWindow final : public platform::Window {
  public:
    FakeWindow(FakeDesktop& desktop, platform::WindowSettings settings, std::unique_ptr<FakeWebView> content,
               const platform::WindowListeners& listeners);
    FakeWebView& webView() override { return *content_; }
    platform::Rect frame() override { return frame_; }
    void setFrame(const platform::Rect& frame) override;
    void setContentSize(int width, int height) override;
    void center() override;
    std::optional<platform::Rect> visibleScreenFrame() override;
    std::optional<platform::Rect> screenFrame() override;
    std::vector<platform::Rect> allVisibleScreenFrames() override;
    void show() override;
    void hide() override;
    void minimize() override;
    void setMenuBar(std::vector<platform::Menu> menus) override;
    int runAlert(const platform::Alert& alert) override;
    void setTitle(const std::string& title) override;
    void showNotice(const std::string& text) override { notices.push_back(text); }
    void showAbout(const platform::AboutProgram& about) override { abouts.push_back(about); }
    void showNoticeWithButtons(const std::string& text,
                               std::vector<platform::NoticeButton> buttons) override {
        notices.push_back(text);
        noticeButtons = std::move(buttons);
    }
    void showFindBar(const platform::FindBarTexts& texts) override;
    void closeFindBar() override;
    void showLinkTarget(const std::optional<std::string>& text) override { linkTarget = text; }
    void toggleFullScreen() override;
    bool isFullScreen() override { return fullScreen; }
    void chooseFiles(const std::string& title, bool multiple,
                     std::function<void(platform::ChosenFiles)> done) override;
    void chooseSaveLocation(const std::string& title, const std::string& suggestedName,
                            const std::string& folder,
                            std::function<void(std::optional<std::string>)> done) override;

    // Moves or resizes the window as the user would, reporting the change.
    void userSetsFrame(const platform::Rect& frame);

    const platform::WindowSettings settings;
    const platform::WindowListeners listeners;
    bool shown = false;
    bool fullScreen = false;
    std::string title;
    std::vector<std::string> notices;                   // shown over the page, in turn
    std::vector<platform::AboutProgram> abouts;         // Help → About, in turn
    std::vector<platform::NoticeButton> noticeButtons;  // of the last notice with buttons
    std::optional<platform::FindBarTexts> findBar;      // while the find bar is open
    std::optional<std::string> linkTarget;              // the link address shown
    std::vector<platform::Menu> menuBar;
    // Alerts asked, and the answers to give them in turn (when none is left: -1, the dialog closed).
    // `whileAlertIsOpen` runs inside the dialog, as events do in its nested loop.
    std::vector<platform::Alert> alerts;
    std::deque<int> alertAnswers;
    std::function<void()> whileAlertIsOpen;
    // The dialog open now, answered by the test through these; null when none is open.
    std::function<void(platform::ChosenFiles)> fileChooser;
    bool fileChooserMultiple = false;
    std::function<void(std::optional<std::string>)> saveDialog;
    std::string dialogTitle;  // of the last file dialog
    std::string saveDialogName;
    std::string saveDialogFolder;

  private:
    FakeDesktop& desktop_;
    std::unique_ptr<FakeWebView> content_;
    platform::Rect frame_;
};

// A tray item: in a tray exactly when its desktop has one (FakeDesktop::trayPresent).
class FakeStatusItem final : public platform::StatusItem {
  public:
    FakeStatusItem(const bool& trayPresent, platform::StatusItemSettings settings)
        : settings(std::move(settings)), trayPresent_(trayPresent) {}
    bool inTray() override { return trayPresent_; }
    // Chooses the item of its menu titled `title`; false when there is none.
    bool choose(const std::string& title);

    const platform::StatusItemSettings settings;

  private:
    const bool& trayPresent_;
};

// A notification the program sent to the desktop.
struct FakeNotification {
    std::string title;
    std::string body;
};

// Records every effect asked of the desktop in one ordered list, e.g. "webView HalvikCRMApp",
// "window Halvik CRM 1320x880", "center", "frame 10 20 800 600", "contentSize 1320x880", "show",
// "toggleFullScreen", "loadHtml", "loadUri http://…".
class FakeDesktop final : public platform::Desktop {
  public:
    std::unique_ptr<platform::Window> createWindow(const platform::WindowSettings& settings,
                                                   const platform::WebViewSettings& content,
                                                   const platform::WindowListeners& listeners) override;
    platform::Settings& settings() override { return settingsStore; }
    void openExternally(const std::string& url, std::function<void(const std::string&)> failed) override {
        openedExternally.push_back(url);
        if (openFailure) {
            failed(*openFailure);
        }
    }
    void showInFolder(const std::string& path, std::function<void(const std::string&)> failed) override {
        shownInFolder.push_back(path);
        if (openFailure) {
            failed(*openFailure);
        }
    }
    std::string downloadsFolder() override { return "/home/u/Downloads"; }
    // Each also a "statusItem TITLE" effect.
    std::unique_ptr<platform::StatusItem> createStatusItem(
        const platform::StatusItemSettings& settings) override;
    // Each also a "notify TITLE" effect.
    void notify(const std::string& title, const std::string& body) override;
    // Each also a "copy" effect.
    void copyToClipboard(const std::string& text) override {
        effects.push_back("copy");
        clipboard.push_back(text);
    }
    platform::RuntimeReport runtimeReport() override { return runtime; }
    platform::ProcessMemory memoryOf(pid_t pid) override {
        const auto known = residentKib.find(pid);
        return {pid, known == residentKib.end() ? std::nullopt : std::optional(known->second)};
    }

    std::vector<std::string> effects;
    bool trayPresent = true;               // the desktop has a tray
    FakeStatusItem* statusItem = nullptr;  // the last one created, owned by the caller
    std::vector<FakeNotification> notifications;
    std::vector<std::string> openedExternally;
    std::vector<std::string> shownInFolder;
    std::vector<std::string> clipboard;          // every text copied, in turn
    platform::RuntimeReport runtime;             // what runtimeReport() reports
    std::map<pid_t, std::uint64_t> residentKib;  // memoryOf()'s answers; any other process is unknown
    std::optional<std::string> openFailure;      // the desktop's reason when it cannot open an address
    // Reported to the window's notice sink while createWindow() builds the window.
    std::vector<std::string> noticesWhileBuilding;
    // The work area windows report; none: the window is on no screen.
    std::optional<platform::Rect> screen = platform::Rect{0, 0, 1600, 1000};
    // The whole monitor around it, and the work areas of other monitors.
    std::optional<platform::Rect> monitor = platform::Rect{0, 0, 1600, 1000};
    std::vector<platform::Rect> otherScreens;
    FakeSettings settingsStore;
    // What was created, owned by the caller; null until then.
    FakeWebView* webView = nullptr;
    FakeWindow* window = nullptr;
};

// A pop-up window that the test opens as the platform would once the page placed a pop-up in one: its
// view records into a desktop of its own (`effects`), so that what reaches it is told from the main
// view's. close() reports popupClosed once.
class FakePopupWindow final : public platform::PopupWindow {
  public:
    explicit FakePopupWindow(platform::PopupEvents& events) : events(events) {
        view.page = &events;
        view.closedByPage = [this] { close(); };
        events.popupOpened(*this);
    }
    FakeWebView& webView() override { return view; }
    void setTitle(const std::string& text) override { title = text; }
    bool isActive() override { return active; }
    void close() override {
        if (!std::exchange(closed, true)) {
            events.popupClosed();
        }
    }
    void chooseFiles(const std::string& title, bool multiple,
                     std::function<void(platform::ChosenFiles)> done) override {
        (void)title;
        (void)multiple;
        fileRequests.push_back(std::move(done));
    }
    void chooseSaveLocation(const std::string& title, const std::string& suggestedName,
                            const std::string& folder,
                            std::function<void(std::optional<std::string>)> done) override {
        (void)title;
        saveRequests.push_back(folder + "/" + suggestedName);
        done(std::nullopt);
    }

    platform::PopupEvents& events;
    FakeDesktop ownDesktop;
    FakeWebView view{ownDesktop, {}};
    std::string title;
    bool active = false;
    bool closed = false;
    std::vector<std::function<void(platform::ChosenFiles)>> fileRequests;
    std::vector<std::string> saveRequests;  // FOLDER/NAME, each cancelled
};

// Tells a port's holder from `next` while it has answers, then from `holder` (by default: this user),
// recording the ports asked about.
class FakePortOwners final : public platform::PortOwners {
  public:
    FakePortOwners();
    platform::PortHolder loopbackListener(int port) override;

    std::deque<platform::PortHolder> next;
    platform::PortHolder holder;
    std::vector<int> asked;
};

// Names users from `names` (by default this user "me" and the next uid "nobody"; any other: empty), later,
// on the fake queue, as the real look-up answers from a worker thread; recording the uids asked about. With
// `answers` off the look-ups stay unanswered, as with a directory service that does not reply.
class FakeUserNames final : public platform::UserNames {
  public:
    explicit FakeUserNames(FakeQueue& queue);
    void nameOf(uid_t uid, std::function<void(std::string)> done) override;

    std::map<uid_t, std::string> names;
    bool answers = true;
    std::vector<uid_t> asked;

  private:
    FakeQueue& queue_;
};

struct FakePlatform {
    FakeApplication application;
    FakeQueue queue;
    FakeLauncher launcher{queue};
    FakeProbe probe{queue};
    FakeDesktop desktop;
    FakePortOwners ports;
    FakeUserNames users{queue};
    platform::Platform platform{application, queue, queue, launcher, probe, desktop, ports, users};
};

}  // namespace halvik::testing
