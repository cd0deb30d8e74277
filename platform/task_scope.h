// TaskScope: work for the main queue that must not outlive the object it serves. An owner keeps one scope
// among its members (declared last, so it goes first); work posted through it, and callbacks wrapped by
// guard(), do nothing once the scope is gone. The queued item itself stays until its time and then only
// finds the scope gone. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "platform/platform.h"

namespace halvik::platform {

class TaskScope {
  public:
    explicit TaskScope(MainQueue& queue) : queue_(queue) {}
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;

    void post(Task task) { queue_.post(guard(std::move(task))); }
    void postAfter(double seconds, Task task) { queue_.postAfter(seconds, guard(std::move(task))); }

    // `callback`, made to do nothing once this scope is gone.
    template <typename... Args>
    std::function<void(Args...)> guard(std::function<void(Args...)> callback) {
        return [alive = std::weak_ptr<const bool>(alive_), callback = std::move(callback)](Args... args) {
            if (alive.lock()) {
                callback(std::forward<Args>(args)...);
            }
        };
    }
    Task guard(Task task) { return guard<>(std::move(task)); }

  private:
    MainQueue& queue_;
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace halvik::platform
