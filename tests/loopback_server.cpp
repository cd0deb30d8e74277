#include "tests/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace halvik::testing {
namespace {

int listenOnLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 16) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

std::string readHead(int fd) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) {
            break;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        head.append(buffer, static_cast<std::size_t>(n));
    }
    return head;
}

}  // namespace

LoopbackServer::LoopbackServer(int status, Mode mode, std::string body, std::string headers)
    : status_(status), mode_(mode), body_(std::move(body)), headers_(std::move(headers)) {
    listener_ = listenOnLoopback(port_);
    thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
    stopping_ = true;
    thread_.join();
    for (int fd : held_) {
        ::close(fd);
    }
    ::close(listener_);
}

std::string LoopbackServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> LoopbackServer::requests() {
    std::lock_guard lock(mutex_);
    return requests_;
}

int LoopbackServer::closedPort() {
    int port = 0;
    ::close(listenOnLoopback(port));
    return port;
}

void LoopbackServer::serve() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) {
            continue;
        }
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            continue;
        }
        if (mode_ == Mode::Silent) {
            held_.push_back(connection);
            continue;
        }
        const std::string head = readHead(connection);
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(head);
        }
        const bool partial = mode_ == Mode::BreaksOff || mode_ == Mode::Stalls;
        const std::size_t announced = partial ? body_.size() * 2 : body_.size();
        const std::string sent = partial ? body_.substr(0, body_.size() / 2) : body_;
        const std::string reply = "HTTP/1.1 " + std::to_string(status_) +
                                  " Status\r\nContent-Type: text/html; charset=utf-8\r\n" + headers_ +
                                  "Content-Length: " + std::to_string(announced) +
                                  "\r\nConnection: close\r\n\r\n" + sent;
        [[maybe_unused]] ssize_t written = ::write(connection, reply.data(), reply.size());
        if (mode_ == Mode::Stalls) {
            held_.push_back(connection);
        } else {
            ::close(connection);
        }
    }
}

}  // namespace halvik::testing
