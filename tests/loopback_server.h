// LoopbackServer: a tiny HTTP server on 127.0.0.1 for tests, on its own thread. It answers every
// request with a fixed status (and any further header lines given), or accepts and never answers, or
// announces twice the body and sends half of it, then breaks off (closes) or stalls (holds the connection
// open). It records the requests it saw, and stops and joins its thread when it goes.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace halvik::testing {

class LoopbackServer {
  public:
    enum class Mode { Answer, Silent, BreaksOff, Stalls };
    // `headers`: further header lines, each ending in "\r\n".
    explicit LoopbackServer(int status = 200, Mode mode = Mode::Answer, std::string body = "ok",
                            std::string headers = "");
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path = "/") const;
    std::vector<std::string> requests();  // each request's head, as received

    // A port on 127.0.0.1 that refuses connections (bound once, then released).
    static int closedPort();

  private:
    void serve();

    int status_;
    Mode mode_;
    std::string body_;
    std::string headers_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<int> held_;  // connections kept open in Silent and Stalls modes
    std::thread thread_;
};

}  // namespace halvik::testing
