// A dump answer's datagrams read as the kernel sends them: socket messages, the end, errors, and
// messages cut short or with lengths that do not fit.
#include "platform/sock_diag_listeners.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/tcp.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace halvik::platform {
namespace {

using Bytes = std::vector<std::byte>;

constexpr std::uint32_t kSequence = 1;

Bytes message(std::uint16_t type, const void* payload, std::size_t size, std::uint32_t sequence = kSequence) {
    nlmsghdr header{};
    header.nlmsg_len = static_cast<std::uint32_t>(sizeof header + size);
    header.nlmsg_type = type;
    header.nlmsg_flags = NLM_F_MULTI;
    header.nlmsg_seq = sequence;
    Bytes bytes(NLMSG_ALIGN(header.nlmsg_len));
    std::memcpy(bytes.data(), &header, sizeof header);
    if (size > 0) {
        std::memcpy(bytes.data() + sizeof header, payload, size);
    }
    return bytes;
}

Bytes listener(const char* address, int port, std::uint32_t uid, std::uint8_t state = TCP_LISTEN) {
    inet_diag_msg body{};
    body.idiag_family = std::strchr(address, ':') ? AF_INET6 : AF_INET;
    body.idiag_state = state;
    ::inet_pton(body.idiag_family, address, body.id.idiag_src);
    body.id.idiag_sport = htons(static_cast<std::uint16_t>(port));
    body.idiag_uid = uid;
    return message(SOCK_DIAG_BY_FAMILY, &body, sizeof body);
}

Bytes done(std::uint32_t sequence = kSequence) {
    const int status = 0;
    return message(NLMSG_DONE, &status, sizeof status, sequence);
}

// The kernel's error message carries the negative errno.
Bytes error(int value) {
    nlmsgerr body{};
    body.error = value;
    return message(NLMSG_ERROR, &body, sizeof body);
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ReadDumpPart, ReadsListenersToTheEndAndStopsAtErrorsAndMessagesThatDoNotFit) {
    Bytes overlong = listener("127.0.0.1", 8780, 1000);
    overlong[0] = std::byte{0xff};  // nlmsg_len (this machine's order) past the datagram
    Bytes underlong = listener("127.0.0.1", 8780, 1000);
    const std::uint32_t headerCut = 8;
    std::memcpy(underlong.data(), &headerCut, sizeof headerCut);
    const std::uint32_t fewBytes = 3;
    struct Case {
        const char* name;
        Bytes datagram;
        DumpPart expected;
        std::size_t listeners;
        const char* failure;
    };
    const Case cases[] = {
        {"listeners, then the end",
         listener("127.0.0.1", 8780, 1000) + listener("::ffff:127.0.0.1", 8780, 65534) + done(),
         DumpPart::Done, 2, ""},
        {"listeners, more to come", listener("0.0.0.0", 8780, 0) + listener("::", 80, 0), DumpPart::More, 2,
         ""},
        {"the end alone", done(), DumpPart::Done, 0, ""},
        {"nothing", {}, DumpPart::More, 0, ""},
        {"bytes too few for a header after a message", listener("::", 80, 0) + Bytes(8), DumpPart::More, 1,
         ""},
        {"another request's end is passed over", done(7) + listener("::", 80, 0), DumpPart::More, 1, ""},
        {"a socket not listening is passed over", listener("127.0.0.1", 8780, 1000, TCP_ESTABLISHED) + done(),
         DumpPart::Done, 0, ""},
        {"a refused request", error(-EPERM), DumpPart::Failed, 0, "Operation not permitted"},
        {"an error after listeners", listener("::", 80, 0) + error(-ENOENT), DumpPart::Failed, 1,
         "No such file or directory"},
        {"an error number that is no errno", error(std::numeric_limits<int>::min()), DumpPart::Failed, 0,
         "netlink answer: error"},
        {"an error without its number", message(NLMSG_ERROR, &fewBytes, 3), DumpPart::Failed, 0,
         "without its number"},
        {"a socket message cut short", message(SOCK_DIAG_BY_FAMILY, &fewBytes, sizeof fewBytes),
         DumpPart::Failed, 0, "a socket message of 4 bytes"},
        {"a length past the datagram", overlong, DumpPart::Failed, 0, "a message of"},
        {"a length shorter than its header", underlong + done(), DumpPart::Failed, 0, "a message of 8 bytes"},
    };
    for (const auto& c : cases) {
        std::vector<ListenerRow> listeners;
        std::string failure;
        EXPECT_EQ(readDumpPart(c.datagram, kSequence, listeners, failure), c.expected) << c.name;
        EXPECT_EQ(listeners.size(), c.listeners) << c.name;
        EXPECT_NE(failure.find(c.failure), std::string::npos) << c.name << ": " << failure;
        EXPECT_EQ(failure.empty(), c.expected != DumpPart::Failed) << c.name << ": " << failure;
    }
}

TEST(ReadDumpPart, GivesEachListenersAddressInNetworkOrderWithItsPortAndUid) {
    std::vector<ListenerRow> listeners;
    std::string failure;
    ASSERT_EQ(
        readDumpPart(listener("127.0.0.1", 8780, 1000) + listener("::ffff:127.0.0.1", 443, 65534) + done(),
                     kSequence, listeners, failure),
        DumpPart::Done);
    const std::vector<ListenerRow> expected{
        {.address = {127, 0, 0, 1}, .port = 8780, .uid = 1000},
        {.address = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1}, .port = 443, .uid = 65534}};
    EXPECT_EQ(listeners, expected);
}

}  // namespace
}  // namespace halvik::platform
