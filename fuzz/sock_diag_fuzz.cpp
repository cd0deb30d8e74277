// A sock_diag dump answer's datagram: readDumpPart on any bytes, checked against what the datagram can
// hold and against the same datagram with the dump's end added. Input: the datagram as received.
#include <linux/inet_diag.h>
#include <linux/netlink.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "platform/sock_diag_listeners.h"

using halvik::fuzz::check;
using halvik::platform::DumpPart;
using halvik::platform::ListenerRow;
using halvik::platform::readDumpPart;

namespace {

constexpr std::uint32_t kSequence = 1;

std::vector<std::byte> withEnd(const std::uint8_t* data, std::size_t size) {
    std::vector<std::byte> bytes(NLMSG_ALIGN(size) + NLMSG_LENGTH(sizeof(int)));
    std::memcpy(bytes.data(), data, size);
    nlmsghdr end{};
    end.nlmsg_len = NLMSG_LENGTH(sizeof(int));
    end.nlmsg_type = NLMSG_DONE;
    end.nlmsg_seq = kSequence;
    std::memcpy(bytes.data() + NLMSG_ALIGN(size), &end, sizeof end);
    return bytes;
}

// Whether the datagram is whole netlink messages, each length in bounds, the last ending at its end.
bool wholeMessages(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    while (at < size) {
        nlmsghdr header;
        if (size - at < sizeof header) {
            return false;
        }
        std::memcpy(&header, data + at, sizeof header);
        if (header.nlmsg_len < sizeof header || header.nlmsg_len > size - at ||
            NLMSG_ALIGN(header.nlmsg_len) > size - at) {
            return false;
        }
        at += NLMSG_ALIGN(header.nlmsg_len);
    }
    return true;
}

bool same(const std::vector<ListenerRow>& a, const std::vector<ListenerRow>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].address != b[i].address || a[i].port != b[i].port || a[i].uid != b[i].uid) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::byte> datagram(reinterpret_cast<const std::byte*>(data),
                                          reinterpret_cast<const std::byte*>(data) + size);
    std::vector<ListenerRow> listeners;
    std::string failure;
    const DumpPart part = readDumpPart(datagram, kSequence, listeners, failure);
    check((part == DumpPart::Failed) == !failure.empty(), "a failure, and only a failure, says why", failure);
    check(listeners.size() <= size / NLMSG_LENGTH(sizeof(inet_diag_msg)),
          "no more listeners than socket messages fit in the datagram");
    for (const auto& listener : listeners) {
        check(listener.address.size() == 4 || listener.address.size() == 16, "an address of 4 or 16 bytes");
        check(listener.port >= 0 && listener.port <= 0xFFFF, "a port in range");
    }

    // Whole messages with more to come end there once the dump's end follows them; a failure stays one.
    if (part != DumpPart::Done && wholeMessages(data, size)) {
        std::vector<ListenerRow> ended;
        std::string endedFailure;
        const DumpPart endedPart = readDumpPart(withEnd(data, size), kSequence, ended, endedFailure);
        check(endedPart == (part == DumpPart::More ? DumpPart::Done : DumpPart::Failed),
              "the dump's end after whole messages ends the dump, unless it failed before");
        check(same(ended, listeners), "the dump's end adds no listener");
    }
    return 0;
}
