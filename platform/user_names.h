// UserNames: the name of a user id, for what the log and the status page say about another user's server.
// The password database behind it may ask a directory service (LDAP, SSSD) over the network and take
// seconds, so the real one (platform/gtk/runtime/password_user_names.h) looks it up on a worker thread;
// nothing waits for it. Main thread only.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace halvik::platform {

class UserNames {
  public:
    virtual ~UserNames() = default;
    // `done` runs once, later, on the main loop, with the name of `uid`, empty when it has none.
    virtual void nameOf(uid_t uid, std::function<void(std::string)> done) = 0;
};

}  // namespace halvik::platform
