#include "tests/fake_platform.h"

#include <signal.h>

#include <algorithm>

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

class FakeSignalWatch final : public platform::SignalWatch {};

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
    sigtermHandlers_.push_back(std::make_shared<platform::Task>(std::move(handler)));
    return std::make_unique<FakeSignalWatch>();
}

void FakeQueue::raiseSigterm() {
    for (const auto& handler : sigtermHandlers_) {
        auto copy = handler;
        post([copy] { (*copy)(); });
    }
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
        endAt_ = launchedAt + script_.endsAfter;
    }
    return true;
}

bool FakeChild::isRunning() {
    return launched_ && (endAt_ < 0 || clock_.now() < endAt_);
}

void FakeChild::terminate() {
    if (!isRunning()) {
        return;
    }
    signals.push_back(SIGTERM);
    if (!script_.ignoresSigterm) {
        const double at = clock_.now() + script_.sigtermDelay;
        endAt_ = endAt_ < 0 ? at : std::min(endAt_, at);
    }
}

void FakeChild::kill() {
    if (!isRunning()) {
        return;
    }
    signals.push_back(SIGKILL);
    endAt_ = clock_.now();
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
    queue_.postAfter(answer.seconds, [done = std::move(done), ready = answer.ready] { done(ready); });
}

}  // namespace halvik::testing
