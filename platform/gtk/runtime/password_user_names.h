// PasswordUserNames: the real UserNames. Each look-up runs getpwuid_r in a GTask on GLib's worker
// threads and hands the name to the main loop of the thread that asked. A look-up that never ends
// (a directory service that does not answer) holds one worker and nothing else. Main thread only.
#pragma once

#include "platform/user_names.h"

namespace halvik::platform {

// The password database's name of `uid`, empty when it has none. Blocks; any thread.
std::string passwordName(uid_t uid);

class PasswordUserNames final : public UserNames {
  public:
    void nameOf(uid_t uid, std::function<void(std::string)> done) override;
};

}  // namespace halvik::platform
