#include "ui/revival_rule.h"

#include "ui/navigation.h"

namespace halvik {

bool RevivalRule::reviveAfterDeathAt(double now) {
    // Measured from the last death, brought back or not: deaths a minute apart or closer are a loop.
    const bool revive = !lastDeath_ || now - *lastDeath_ >= kReviveWindowSeconds;
    lastDeath_ = now;
    return revive;
}

bool mayComeBack(const std::string& address, std::int64_t port) {
    return isBackendHttpPage(address, port);
}

}  // namespace halvik
