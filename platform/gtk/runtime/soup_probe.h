// SoupProbe: the loopback readiness probe on libsoup 3. One asynchronous GET per call, bounded by a
// cancellable that fires after the time limit; the answer reaches the caller on the main loop (or, asked
// on the spot, in a main context of its own that nothing else is dispatched from meanwhile). Any HTTP
// answer, a redirect included, means ready; no redirect is followed.
#pragma once

#include "platform/platform.h"

namespace halvik::platform {

class SoupProbe final : public HttpProbe {
  public:
    void get(const std::string& url, double timeoutSeconds, std::function<void(bool)> done) override;
    bool answersNow(const std::string& url, double timeoutSeconds) override;
};

}  // namespace halvik::platform
