// The cost of the check made before every load of the backend's address: who holds the port, read from
// the kernel's TCP tables. A listener of its own on a loopback port, then EXTRA more sockets (listening
// and connected pairs, as a busy desktop has) to lengthen the tables, then CALLS checks timed one by one.
//   port-owner-check [CALLS [EXTRA]]   (1,000 and 0 by default)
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

// A socket listening on 127.0.0.1 at a port the kernel picks; its port, or 0.
int listenOnLoopback(std::vector<UniqueFd>& sockets) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (!fd.valid() || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(fd.get(), 4) != 0 ||
        ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return 0;
    }
    sockets.push_back(std::move(fd));
    return ntohs(address.sin_port);
}

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    const int calls = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int extra = argc > 2 ? std::atoi(argv[2]) : 0;
    std::vector<UniqueFd> sockets;
    const int port = listenOnLoopback(sockets);
    for (int i = 0; i < extra && port != 0; ++i) {
        listenOnLoopback(sockets);
    }
    if (port == 0 || calls < 1) {
        std::fprintf(stderr, "port-owner-check: no loopback listener could be made\n");
        return 1;
    }
    halvik::platform::KernelPortOwners owners;
    std::vector<double> micros;
    for (int i = 0; i < calls; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const auto holder = owners.loopbackListener(port);
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (holder.kind != halvik::platform::PortHolder::Kind::Found || holder.uid != ::geteuid()) {
            std::fprintf(stderr, "port-owner-check: the listener of port %d was not found as this user's\n",
                         port);
            return 1;
        }
    }
    std::printf(
        "port owner check, %d calls, %zu sockets of this process listening: median %.1f us, "
        "95th percentile %.1f us, max %.1f us\n",
        calls, sockets.size(), percentile(micros, 0.5), percentile(micros, 0.95), percentile(micros, 1.0));
    return 0;
}
