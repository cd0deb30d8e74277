// Whose server answers on the CRM's port. The web view sends the user's cookies and typed passwords to
// whatever it loads from there, so a server is shown only when its listening socket belongs to the user
// running the shell.
#include <unistd.h>

#include <string>

#include "app/app_delegate.h"
#include "services/backend.h"

namespace halvik {

namespace {

using platform::PortHolder;

bool heldByAnotherUser(const PortHolder& holder) {
    return holder.kind == PortHolder::Kind::Found && holder.uid != ::geteuid();
}

}  // namespace

void AppDelegate::probeOwnServer(std::function<void(bool)> completion) {
    const int port = static_cast<int>(config_.port);
    // Looked at before the probe too: another user's server then gets no request at all, not even the
    // probe's cookie-less GET, and a taken port is named without waiting for an answer.
    if (const PortHolder holder = platform_.ports.loopbackListener(port); heldByAnotherUser(holder)) {
        refuseServer(holder);
        return;
    }
    probe([this, port, completion = std::move(completion)](bool answered) {
        if (!answered) {
            completion(false);
            return;
        }
        // Looked at again: the answer may come from a listener that was not there a moment ago.
        const PortHolder holder = platform_.ports.loopbackListener(port);
        if (holder.kind == PortHolder::Kind::Found && !heldByAnotherUser(holder)) {
            completion(true);
            return;
        }
        refuseServer(holder);
    });
}

bool AppDelegate::homeMayLoad() {
    const PortHolder holder = platform_.ports.loopbackListener(static_cast<int>(config_.port));
    // With nothing listening the load fails by itself and the page says the CRM is not responding.
    if (holder.kind == PortHolder::Kind::None ||
        (holder.kind == PortHolder::Kind::Found && !heldByAnotherUser(holder))) {
        return true;
    }
    refuseServer(holder);
    return false;
}

void AppDelegate::refuseServer(const platform::PortHolder& holder) {
    // A start under way ends here: what answers on the port is not shown, now or later.
    backendPhase_ = BackendPhase::Idle;
    // At the launch nothing has opened the log yet: this line is reason enough to.
    if (!log_.valid()) {
        openLog();
    }
    const std::string port = std::to_string(config_.port);
    if (holder.kind == PortHolder::Kind::Found) {
        const std::string uid = "uid " + std::to_string(holder.uid);
        note("port " + port + " is held by another user's program (" +
             (holder.user.empty() ? uid : holder.user + ", " + uid) + "): not shown");
        const std::string who = holder.user.empty() ? uid : holder.user;
        showMessage(L("Порт " + port + " занят программой другого пользователя (" + who +
                          "). Halvik CRM не открывает её, чтобы не передать ей ваши данные для входа. "
                          "Выберите другой порт в переменной CRM_PORT.",
                      "Port " + port + " is held by another user's program (" + who +
                          "). Halvik CRM does not open it, so that your login details do not reach it. "
                          "Choose another port with CRM_PORT."));
        return;
    }
    const std::string reason = holder.kind == PortHolder::Kind::Unknown
                                   ? holder.reason
                                   : "no listener for 127.0.0.1:" + port + " in the kernel's socket tables";
    note("the owner of the server answering on port " + port + " cannot be told (" + reason + "): not shown");
    const std::string folder = displayedFolder(config_.dataDir, config_.homeDir);
    showMessage(
        L("На порту " + port +
              " отвечает программа, владельца которой не удалось определить. Halvik CRM не открывает "
              "её, чтобы не передать ей ваши данные для входа. Подробности в файле app.log в папке «" +
              folder + "».",
          "A program answers on port " + port +
              ", but its owner could not be determined. Halvik CRM does not open it, so that your "
              "login details do not reach it. Details are in app.log in “" +
              folder + "”."));
}

}  // namespace halvik
