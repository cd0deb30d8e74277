#include "platform/gtk/runtime/password_user_names.h"

#include <gio/gio.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/glib_ptr.h"
#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {
namespace {

// What a look-up carries from the asking thread to the worker and back.
struct LookUp {
    uid_t uid;
    std::shared_ptr<PasswordUserNames::Waiting> waiting;
    std::string name;
};

void lookUpInThread(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* lookUp = static_cast<LookUp*>(data);
    lookUp->name = passwordName(lookUp->uid);
    g_task_return_boolean(task, TRUE);
}

void lookedUp(GObject*, GAsyncResult* result, gpointer) {
    auto* lookUp = static_cast<LookUp*>(g_task_get_task_data(G_TASK(result)));
    const auto done = lookUp->waiting->extract(lookUp->uid);
    for (const auto& callback : done.mapped()) {
        runGuarded("user name", [&] { callback(lookUp->name); });
    }
}

}  // namespace

std::string passwordName(uid_t uid) {
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < 1 << 20) {
        buffer.resize(buffer.size() * 2);
    }
    return found != nullptr && found->pw_name != nullptr ? found->pw_name : "";
}

void PasswordUserNames::nameOf(uid_t uid, std::function<void(std::string)> done) {
    auto& callbacks = (*waiting_)[uid];
    callbacks.push_back(std::move(done));
    if (callbacks.size() > 1) {
        return;  // the look-up under way answers this one too
    }
    // The task's callback comes back on this thread's main context, after the worker has finished.
    GObjectPtr<GTask> task(g_task_new(nullptr, nullptr, &lookedUp, nullptr));
    g_task_set_task_data(task.get(), new LookUp{uid, waiting_, {}},
                         [](gpointer data) { delete static_cast<LookUp*>(data); });
    g_task_run_in_thread(task.get(), &lookUpInThread);
}

}  // namespace halvik::platform
