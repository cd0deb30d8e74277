// The cost of the check made before every load of the backend's address: who holds the port, asked of the
// kernel over netlink (sock_diag, what the shell does) and read from its /proc/net tables (the fallback).
// A listener of its own on a loopback port, then LISTENING more listening sockets and CONNECTED more
// connected loopback pairs (as a busy desktop has) to lengthen the tables, then CALLS checks each way,
// the two ways taking turns, timed one by one.
//   port-owner-check [CALLS [LISTENING [CONNECTED]]]   (1,000, 0 and 0 by default)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/kernel_port_owners.h"
#include "platform/unique_fd.h"

namespace {

using halvik::UniqueFd;
using halvik::platform::PortHolder;

// A socket listening on 127.0.0.1 at a port the kernel picks; its port, or 0.
int listenOnLoopback(std::vector<UniqueFd>& sockets, int backlog = 4) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (!fd.valid() || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(fd.get(), backlog) != 0 ||
        ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return 0;
    }
    sockets.push_back(std::move(fd));
    return ntohs(address.sin_port);
}

// `pairs` connections to a listener of their own, each accepted: two established sockets a pair.
bool connectPairs(int pairs, std::vector<UniqueFd>& sockets) {
    if (pairs == 0) {
        return true;
    }
    const int port = listenOnLoopback(sockets, pairs);
    if (port == 0) {
        return false;
    }
    const int listener = sockets.back().get();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    for (int i = 0; i < pairs; ++i) {
        UniqueFd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!client.valid() ||
            ::connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            return false;
        }
        UniqueFd accepted(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
        if (!accepted.valid()) {
            return false;
        }
        sockets.push_back(std::move(client));
        sockets.push_back(std::move(accepted));
    }
    return true;
}

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

struct Way {
    const char* name;
    PortHolder (*ask)(int port);
    std::vector<double> micros;
};

PortHolder fromTables(int port) {
    return halvik::platform::loopbackListenerInTables("/proc/net", port);
}

}  // namespace

int main(int argc, char** argv) {
    const int calls = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int listening = argc > 2 ? std::atoi(argv[2]) : 0;
    const int connected = argc > 3 ? std::atoi(argv[3]) : 0;
    std::vector<UniqueFd> sockets;
    const int port = listenOnLoopback(sockets);
    for (int i = 0; i < listening && port != 0; ++i) {
        listenOnLoopback(sockets);
    }
    if (port == 0 || calls < 1 || !connectPairs(connected, sockets)) {
        std::fprintf(stderr, "port-owner-check: the loopback sockets could not be made\n");
        return 1;
    }
    Way ways[] = {{"netlink", halvik::platform::loopbackListenerOverNetlink, {}},
                  {"/proc/net tables", fromTables, {}}};
    for (int i = 0; i < calls; ++i) {
        for (Way& way : ways) {
            const auto start = std::chrono::steady_clock::now();
            const PortHolder holder = way.ask(port);
            way.micros.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            if (holder.kind != PortHolder::Kind::Found || holder.uid != ::geteuid()) {
                std::fprintf(stderr,
                             "port-owner-check: %s did not find the listener of port %d as this user's: %s\n",
                             way.name, port, holder.reason.c_str());
                return 1;
            }
        }
    }
    std::printf(
        "port owner check, %d calls each way, this process with %d listening sockets and %d connected "
        "pairs:\n",
        calls, 1 + listening + (connected > 0 ? 1 : 0), connected);
    for (const Way& way : ways) {
        std::printf("  %-17s median %8.1f us, 95th percentile %8.1f us, max %8.1f us\n", way.name,
                    percentile(way.micros, 0.5), percentile(way.micros, 0.95), percentile(way.micros, 1.0));
    }
    return 0;
}
