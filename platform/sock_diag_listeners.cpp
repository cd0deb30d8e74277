#include "platform/sock_diag_listeners.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace halvik::platform {

namespace {

constexpr std::size_t kAnswerBuffer = 32 * 1024;  // the kernel fills dump datagrams up to 32 KiB
constexpr int kMostReceives = 10'000;             // some 300,000 listeners a family

struct ListenRequest {
    nlmsghdr header;
    inet_diag_req_v2 body;
};

ListenRequest listenRequest(std::uint8_t family, int port, std::uint32_t sequence) {
    ListenRequest request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = sequence;
    request.body.sdiag_family = family;
    request.body.sdiag_protocol = IPPROTO_TCP;
    request.body.idiag_states = 1u << TCP_LISTEN;
    request.body.id.idiag_sport = htons(static_cast<std::uint16_t>(port));
    return request;
}

std::string systemError(const char* what, int error) {
    return std::string("netlink ") + what + ": " + std::strerror(error);
}

UniqueFd diagSocket(std::string& failure) {
    UniqueFd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!fd.valid()) {
        failure = systemError("socket", errno);
        return fd;
    }
    const timeval limit{.tv_sec = 1, .tv_usec = 0};
    if (::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
        ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) {
        failure = systemError("timeout", errno);
        return UniqueFd();
    }
    return fd;
}

// One family's listeners appended to `listeners`.
bool dumpFamily(int fd, std::uint8_t family, int port, std::uint32_t sequence, std::vector<std::byte>& buffer,
                std::vector<ListenerRow>& listeners, std::string& failure) {
    const ListenRequest request = listenRequest(family, port, sequence);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel),
                 sizeof kernel) != static_cast<ssize_t>(sizeof request)) {
        failure = systemError("request", errno);
        return false;
    }
    // Each receive brings more of the dump, its end (the kernel ends every dump with NLMSG_DONE) or a
    // failure, within the socket's time limit.
    for (int receives = 0; receives < kMostReceives; ++receives) {
        const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), MSG_TRUNC);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            failure = systemError("answer", errno);
            return false;
        }
        if (static_cast<std::size_t>(got) > buffer.size()) {
            failure = "netlink answer: a datagram larger than " + std::to_string(buffer.size()) + " bytes";
            return false;
        }
        switch (readDumpPart(std::span(buffer).first(static_cast<std::size_t>(got)), sequence, listeners,
                             failure)) {
            case DumpPart::More:
                break;
            case DumpPart::Done:
                return true;
            case DumpPart::Failed:
                return false;
        }
    }
    failure = "netlink answer: no end after " + std::to_string(kMostReceives) + " receives";
    return false;
}

std::optional<ListenerRow> listenerOf(const inet_diag_msg& message) {
    ListenerRow row;
    if (message.idiag_family == AF_INET) {
        row.address.resize(4);
    } else if (message.idiag_family == AF_INET6) {
        row.address.resize(16);
    } else {
        return std::nullopt;
    }
    std::memcpy(row.address.data(), message.id.idiag_src, row.address.size());
    row.port = ntohs(message.id.idiag_sport);
    row.uid = message.idiag_uid;
    return row;
}

}  // namespace

DumpPart readDumpPart(std::span<const std::byte> datagram, std::uint32_t sequence,
                      std::vector<ListenerRow>& listeners, std::string& failure) {
    std::size_t at = 0;
    while (datagram.size() - at >= sizeof(nlmsghdr)) {
        nlmsghdr header;
        std::memcpy(&header, datagram.data() + at, sizeof header);
        if (header.nlmsg_len < sizeof header || header.nlmsg_len > datagram.size() - at) {
            failure = "netlink answer: a message of " + std::to_string(header.nlmsg_len) + " bytes in " +
                      std::to_string(datagram.size() - at);
            return DumpPart::Failed;
        }
        const auto payload = datagram.subspan(at + sizeof header, header.nlmsg_len - sizeof header);
        at += std::min<std::size_t>(NLMSG_ALIGN(header.nlmsg_len), datagram.size() - at);
        if (header.nlmsg_seq != sequence) {
            continue;
        }
        if (header.nlmsg_type == NLMSG_DONE) {
            return DumpPart::Done;
        }
        if (header.nlmsg_type == NLMSG_ERROR) {
            nlmsgerr error{};
            if (payload.size() < sizeof error.error) {
                failure = "netlink answer: an error message without its number";
                return DumpPart::Failed;
            }
            std::memcpy(&error.error, payload.data(), sizeof error.error);
            // The kernel sends a negative errno; anything else is no error number at all.
            const bool isErrno = error.error < 0 && error.error > -4096;
            failure = isErrno ? systemError("answer", -error.error)
                              : "netlink answer: error " + std::to_string(error.error);
            return DumpPart::Failed;
        }
        if (header.nlmsg_type != SOCK_DIAG_BY_FAMILY) {
            continue;
        }
        inet_diag_msg message;
        if (payload.size() < sizeof message) {
            failure = "netlink answer: a socket message of " + std::to_string(payload.size()) + " bytes";
            return DumpPart::Failed;
        }
        std::memcpy(&message, payload.data(), sizeof message);
        if (message.idiag_state != TCP_LISTEN) {
            continue;
        }
        if (auto listener = listenerOf(message)) {
            listeners.push_back(std::move(*listener));
        }
    }
    return DumpPart::More;
}

std::optional<std::vector<ListenerRow>> tcpListenersOverNetlink(int port, std::string& failure) {
    const UniqueFd fd = diagSocket(failure);
    if (!fd.valid()) {
        return std::nullopt;
    }
    std::vector<std::byte> buffer(kAnswerBuffer);
    std::vector<ListenerRow> listeners;
    std::uint32_t sequence = 1;
    for (const std::uint8_t family : {AF_INET, AF_INET6}) {
        if (!dumpFamily(fd.get(), family, port, sequence++, buffer, listeners, failure)) {
            return std::nullopt;
        }
    }
    return listeners;
}

}  // namespace halvik::platform
