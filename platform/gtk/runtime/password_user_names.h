// PasswordUserNames: the real UserNames. Each look-up runs getpwuid_r in a GTask on GLib's worker
// threads and hands the name to the main loop of the thread that asked. One look-up per uid at a time:
// asking again while one is under way waits for its answer, so a directory service that never answers
// holds one worker, not one per refusal. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/user_names.h"

namespace halvik::platform {

// The password database's name of `uid`, empty when it has none. Blocks; any thread.
std::string passwordName(uid_t uid);

class PasswordUserNames final : public UserNames {
  public:
    void nameOf(uid_t uid, std::function<void(std::string)> done) override;

    using Waiting = std::map<uid_t, std::vector<std::function<void(std::string)>>>;

  private:
    // Shared with the look-ups under way, which may end after this object.
    std::shared_ptr<Waiting> waiting_ = std::make_shared<Waiting>();
};

}  // namespace halvik::platform
