#include "tests/fake_platform.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

namespace halvik::testing {

struct FakeQueue::TimerState {
    double interval = 0;
    double start = 0;
    int ticks = 0;
    bool valid = true;
    std::shared_ptr<platform::Task> tick;
};

class FakeQueue::FakeTimer final : public platform::Timer {
  public:
    explicit FakeTimer(std::shared_ptr<TimerState> state) : state_(std::move(state)) {}
    ~FakeTimer() override { invalidate(); }
    void invalidate() override { state_->valid = false; }

  private:
    std::shared_ptr<TimerState> state_;
};

namespace {

// Keeps the handler alive for as long as the watch is installed.
class FakeSignalWatch final : public platform::SignalWatch {
  public:
    explicit FakeSignalWatch(platform::Task task)
        : handler(std::make_shared<platform::Task>(std::move(task))) {}
    std::shared_ptr<platform::Task> handler;
};

}  // namespace

void FakeQueue::sleep(double seconds) {
    if (seconds > 0) {
        now_ += seconds;
        slept_ += seconds;
    }
}

void FakeQueue::postAfter(double seconds, platform::Task task) {
    pending_.emplace(std::make_pair(now_ + std::max(0.0, seconds), seq_++), std::move(task));
}

void FakeQueue::scheduleTick(const std::shared_ptr<TimerState>& timer) {
    const int number = timer->ticks + 1;
    double at = timer->start + timer->interval * number;
    if (jitter_) {
        at += jitter_(number);
    }
    std::weak_ptr<TimerState> weak = timer;
    postAfter(at - now_, [this, weak] {
        auto state = weak.lock();
        if (!state || !state->valid) {
            return;
        }
        state->ticks++;
        scheduleTick(state);
        (*state->tick)();
    });
}

std::unique_ptr<platform::Timer> FakeQueue::repeat(double intervalSeconds, platform::Task tick) {
    auto state = std::make_shared<TimerState>();
    state->interval = intervalSeconds;
    state->start = now_;
    state->tick = std::make_shared<platform::Task>(std::move(tick));
    timers_.push_back(state);
    scheduleTick(state);
    return std::make_unique<FakeTimer>(state);
}

std::unique_ptr<platform::SignalWatch> FakeQueue::onSigterm(platform::Task handler) {
    auto watch = std::make_unique<FakeSignalWatch>(std::move(handler));
    sigterm_ = watch->handler;
    return watch;
}

void FakeQueue::sendSigterm() {
    post([weak = sigterm_] {
        if (auto handler = weak.lock()) {
            (*handler)();
        }
    });
}

int FakeQueue::liveTimers() const {
    return static_cast<int>(std::count_if(timers_.begin(), timers_.end(), [](const auto& weak) {
        auto state = weak.lock();
        return state && state->valid;
    }));
}

void FakeQueue::advance(double seconds) {
    const double until = now_ + seconds;
    while (!pending_.empty() && pending_.begin()->first.first <= until) {
        auto node = pending_.extract(pending_.begin());
        now_ = std::max(now_, node.key().first);
        node.mapped()();
    }
    now_ = std::max(now_, until);
}

bool FakeChild::launch(std::string& error) {
    launchedAt = clock_.now();
    if (script_.launchFails) {
        error = script_.launchError;
        return false;
    }
    launched_ = true;
    if (script_.endsAfter >= 0) {
        endAt(launchedAt + script_.endsAfter, {.bySignal = false, .code = script_.exitStatus});
    }
    if (script_.atLaunch) {
        script_.atLaunch();
    }
    return true;
}

void FakeChild::endAt(double at, platform::ChildExit how) {
    if (endAt_ >= 0 && endAt_ <= at) {
        return;
    }
    endAt_ = at;
    how_ = how;
    // A later change of plan leaves this report with nothing to do.
    clock_.postAfter(at - clock_.now(), [this, alive = std::weak_ptr<const bool>(alive_), at] {
        if (alive.lock() && endAt_ == at && ended_) {
            const auto ended = ended_;
            ended(how_);
        }
    });
}

void FakeChild::end(platform::ChildExit how) {
    if (isRunning()) {
        endAt(clock_.now(), how);
    }
}

bool FakeChild::isRunning() {
    return launched_ && (endAt_ < 0 || clock_.now() < endAt_);
}

void FakeChild::terminate() {
    if (!isRunning()) {
        return;
    }
    signals.push_back(SIGTERM);
    if (whenSignalled) {
        whenSignalled(SIGTERM);
    }
    if (!script_.ignoresSigterm) {
        endAt(clock_.now() + script_.sigtermDelay, {.bySignal = true, .code = SIGTERM});
    }
}

void FakeChild::kill() {
    if (!isRunning()) {
        return;
    }
    signals.push_back(SIGKILL);
    if (whenSignalled) {
        whenSignalled(SIGKILL);
    }
    endAt(clock_.now() + script_.sigkillDelay, {.bySignal = true, .code = SIGKILL});
}

std::shared_ptr<platform::ChildTask> FakeLauncher::prepare(platform::ChildSpec spec) {
    auto child = std::make_shared<FakeChild>(clock_, std::move(spec), nextScript);
    prepared.push_back(child);
    return child;
}

void FakeProbe::get(const std::string& url, double timeoutSeconds, std::function<void(bool)> done) {
    urls.push_back(url);
    timeouts.push_back(timeoutSeconds);
    Answer answer;
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    }
    if (answer.seconds > timeoutSeconds) {
        answer = {false, timeoutSeconds};
    }
    queue_.postAfter(answer.seconds, [done = std::move(done), ready = answer.ready] { done(ready); });
}

bool FakeProbe::answersNow(const std::string& url, double timeoutSeconds) {
    nowAsked.emplace_back(url, timeoutSeconds);
    if (nowAnswers.empty()) {
        return false;
    }
    const bool answered = nowAnswers.front();
    nowAnswers.pop_front();
    return answered;
}

FakePortOwners::FakePortOwners() : holder{.kind = platform::PortHolder::Kind::Found, .uid = ::geteuid()} {}

platform::PortHolder FakePortOwners::loopbackListener(int port) {
    asked.push_back(port);
    if (next.empty()) {
        return holder;
    }
    platform::PortHolder answer = next.front();
    next.pop_front();
    return answer;
}

FakeUserNames::FakeUserNames(FakeQueue& queue)
    : names{{::geteuid(), "me"}, {::geteuid() + 1, "nobody"}}, queue_(queue) {}

void FakeUserNames::nameOf(uid_t uid, std::function<void(std::string)> done) {
    asked.push_back(uid);
    if (!answers) {
        return;
    }
    const auto found = names.find(uid);
    queue_.post([done = std::move(done), name = found != names.end() ? found->second : ""] { done(name); });
}

int FakeApplication::run(platform::ApplicationEvents& events) {
    events_ = &events;
    calls.push_back("run");
    // As GTK does, before the bus is asked: the window is made then.
    events.applicationStarting();
    return 0;
}

void FakeApplication::activate() {
    if (events_ != nullptr && routeActivation(*events_)) {
        calls.push_back("hold");
    }
}

void FakeApplication::loseDisplay() {
    if (events_ != nullptr) {
        events_->applicationDisplayLost();
    }
    calls.push_back("exit 1");
}

void FakeApplication::terminate() {
    calls.push_back("quit asked");
    if (events_ != nullptr) {
        routeQuitRequest(*events_);
    }
}

std::optional<bool> FakeSettings::boolean(const std::string& key) {
    const auto found = booleans.find(key);
    return found == booleans.end() ? std::nullopt : std::optional<bool>(found->second);
}

std::optional<std::string> FakeSettings::text(const std::string& key) {
    const auto found = texts.find(key);
    return found == texts.end() ? std::nullopt : std::optional<std::string>(found->second);
}

void FakeWebView::loadHtml(const std::string& html) {
    htmlLoads.push_back(html);
    current = "about:blank";
    desktop_.effects.push_back("loadHtml");
}

void FakeWebView::loadUri(const std::string& uri) {
    uriLoads.push_back(uri);
    current = uri;
    desktop_.effects.push_back("loadUri " + uri);
}

bool FakeWebView::restoreSession(const std::string& state) {
    restored.push_back(state);
    constexpr std::string_view kPrefix = "session:";
    if (!state.starts_with(kPrefix)) {
        return false;
    }
    current = state.substr(kPrefix.size());
    desktop_.effects.push_back("restoreSession " + *current);
    return true;
}

void FakeWebView::commit(const std::string& uri) {
    current = uri;
    if (page != nullptr) {
        page->pageArriving(uri);
        page->pageCommitted(uri);
    }
}

void FakeWebView::goBack() {
    desktop_.effects.push_back("goBack");
}

void FakeWebView::goForward() {
    desktop_.effects.push_back("goForward");
}

void FakeWebView::reload() {
    desktop_.effects.push_back("reload");
}

void FakeWebView::setZoom(double factor) {
    // Like the real view: setting the zoom it already has changes nothing.
    if (factor != zoom) {
        zoom = factor;
        std::ostringstream text;
        text << "zoom " << factor;
        desktop_.effects.push_back(text.str());
    }
}

void FakeWebView::print() {
    desktop_.effects.push_back("print");
}

void FakeWebView::askToClose(std::function<void(bool agreed)> answer) {
    desktop_.effects.push_back("ask to close");
    if (busy) {
        closeAsksWaiting.push_back(std::move(answer));
        return;
    }
    if (!unsavedEdits || page == nullptr) {
        answer(true);
        if (closedByPage) {
            closedByPage();
        }
        return;
    }
    page->leaveAsked([this, answer = std::move(answer)](bool leave) {
        answer(leave);
        if (leave && closedByPage) {
            closedByPage();
        }
    });
}

void FakeDownload::saveTo(const std::string& path) {
    if (std::exchange(decided_, true)) {
        return;
    }
    const std::filesystem::path chosen(path);
    const std::filesystem::path partial = chosen.parent_path() / ("." + chosen.filename().string() + ".part");
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << bytes_;
        if (!out.flush()) {
            std::filesystem::remove(partial);
            requests_.downloadFailed(path, "cannot write");
            return;
        }
    }
    std::filesystem::permissions(partial,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::error_code failure;
    std::filesystem::rename(partial, chosen, failure);
    if (failure) {
        std::filesystem::remove(partial);
        requests_.downloadFailed(path, failure.message());
        return;
    }
    requests_.downloadFinished(path);
}

void FakeWebView::edit(platform::EditCommand command) {
    edits.push_back(command);
    desktop_.effects.push_back("edit");
}

FakeWindow::FakeWindow(FakeDesktop& desktop, platform::WindowSettings settings,
                       std::unique_ptr<FakeWebView> content, const platform::WindowListeners& listeners)
    : settings(std::move(settings)),
      listeners(listeners),
      desktop_(desktop),
      content_(std::move(content)),
      frame_{0, 0, this->settings.contentWidth, this->settings.contentHeight} {
    content_->page = &listeners.page;
}

namespace {

std::string rectText(const platform::Rect& r) {
    return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
           std::to_string(r.height);
}

}  // namespace

void FakeWindow::setFrame(const platform::Rect& frame) {
    frame_ = frame;
    desktop_.effects.push_back("frame " + rectText(frame));
}

void FakeWindow::setContentSize(int width, int height) {
    frame_.width = width;
    frame_.height = height;
    desktop_.effects.push_back("contentSize " + std::to_string(width) + "x" + std::to_string(height));
}

void FakeWindow::center() {
    const platform::Rect area = desktop_.screen.value_or(platform::Rect{});
    frame_.x = area.x + (area.width - frame_.width) / 2;
    frame_.y = area.y + (area.height - frame_.height) / 2;
    desktop_.effects.push_back("center");
}

std::optional<platform::Rect> FakeWindow::visibleScreenFrame() {
    return desktop_.screen;
}

std::optional<platform::Rect> FakeWindow::screenFrame() {
    return desktop_.monitor;
}

std::vector<platform::Rect> FakeWindow::allVisibleScreenFrames() {
    std::vector<platform::Rect> all = desktop_.otherScreens;
    if (desktop_.screen) {
        all.insert(all.begin(), *desktop_.screen);
    }
    return all;
}

void FakeWindow::setTitle(const std::string& text) {
    title = text;
    desktop_.effects.push_back("title " + text);
}

void FakeWindow::chooseFiles(const std::string& title, bool multiple,
                             std::function<void(platform::ChosenFiles)> done) {
    dialogTitle = title;
    fileChooserMultiple = multiple;
    fileChooser = std::move(done);
    desktop_.effects.push_back(multiple ? "chooseFiles multiple" : "chooseFiles");
}

void FakeWindow::chooseSaveLocation(const std::string& title, const std::string& suggestedName,
                                    const std::string& folder,
                                    std::function<void(std::optional<std::string>)> done) {
    dialogTitle = title;
    saveDialogName = suggestedName;
    saveDialogFolder = folder;
    saveDialog = std::move(done);
    desktop_.effects.push_back("chooseSaveLocation " + suggestedName);
}

void FakeWindow::showFindBar(const platform::FindBarTexts& texts) {
    findBar = texts;
    desktop_.effects.push_back("showFindBar");
}

void FakeWindow::closeFindBar() {
    findBar.reset();
    desktop_.effects.push_back("closeFindBar");
}

void FakeWindow::hide() {
    shown = false;
    desktop_.effects.push_back("hide");
}

void FakeWindow::minimize() {
    desktop_.effects.push_back("minimize");
}

void FakeWindow::setMenuBar(std::vector<platform::Menu> menus) {
    menuBar = std::move(menus);
    desktop_.effects.push_back("menuBar");
}

int FakeWindow::runAlert(const platform::Alert& alert) {
    alerts.push_back(alert);
    desktop_.effects.push_back("alert " + alert.message);
    if (whileAlertIsOpen) {
        whileAlertIsOpen();
    }
    if (alertAnswers.empty()) {
        return -1;
    }
    const int answer = alertAnswers.front();
    alertAnswers.pop_front();
    return answer;
}

void FakeWindow::show() {
    shown = true;
    desktop_.effects.push_back("show");
}

void FakeWindow::toggleFullScreen() {
    fullScreen = !fullScreen;
    desktop_.effects.push_back("toggleFullScreen");
}

void FakeWindow::userSetsFrame(const platform::Rect& frame) {
    frame_ = frame;
    listeners.window.windowFrameChanged(frame);
}

bool FakeStatusItem::choose(const std::string& title) {
    for (const auto& item : settings.menu) {
        if (item.title == title && item.activate) {
            item.activate();
            return true;
        }
    }
    return false;
}

std::unique_ptr<platform::StatusItem> FakeDesktop::createStatusItem(
    const platform::StatusItemSettings& settings) {
    auto item = std::make_unique<FakeStatusItem>(trayPresent, settings);
    statusItem = item.get();
    effects.push_back("statusItem " + settings.title);
    return item;
}

void FakeDesktop::notify(const std::string& title, const std::string& body) {
    notifications.push_back({title, body});
    effects.push_back("notify " + title);
}

std::unique_ptr<platform::Window> FakeDesktop::createWindow(const platform::WindowSettings& settings,
                                                            const platform::WebViewSettings& content,
                                                            const platform::WindowListeners& listeners) {
    auto view = std::make_unique<FakeWebView>(*this, content);
    webView = view.get();
    effects.push_back("webView " + content.applicationName);
    auto created = std::make_unique<FakeWindow>(*this, settings, std::move(view), listeners);
    window = created.get();
    effects.push_back("window " + settings.title + " " + std::to_string(settings.contentWidth) + "x" +
                      std::to_string(settings.contentHeight));
    for (const auto& line : noticesWhileBuilding) {
        listeners.notices.platformNotice(line);
    }
    return created;
}

}  // namespace halvik::testing
