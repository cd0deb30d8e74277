// The kernel's TCP tables: loopbackListenerIn on any text, checked against what rows added to that text
// must and must not change. Input: two bytes of port (big-endian), then /proc/net/tcp's text, a NUL, and
// /proc/net/tcp6's.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "platform/listener_table.h"

using halvik::fuzz::check;
using halvik::platform::loopbackListenerIn;
using halvik::platform::PortHolder;

namespace {

std::string row(const char* address, int port, const char* state, unsigned uid) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "\n   9: %s:%04X %s:0000 %s 00000000:00000000 00:00000000 00000000 %u 0 1\n", address,
                  static_cast<unsigned>(port), std::string(std::string_view(address).size(), '0').c_str(),
                  state, uid);
    return text;
}

bool same(const PortHolder& a, const PortHolder& b) {
    return a.kind == b.kind && a.uid == b.uid && a.reason == b.reason;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const int port = data[0] << 8 | data[1];
    const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::size_t split = rest.find('\0');
    const std::string tcp(rest.substr(0, split));
    const std::string tcp6(split == std::string_view::npos ? std::string_view() : rest.substr(split + 1));
    const PortHolder before = loopbackListenerIn(tcp, tcp6, port);
    if (before.kind == PortHolder::Kind::Found) {
        check(tcp.find(std::to_string(before.uid)) != std::string::npos ||
                  tcp6.find(std::to_string(before.uid)) != std::string::npos,
              "a found uid is written in the tables", std::to_string(before.uid));
    }

    // Rows that never take a connection to 127.0.0.1:port change nothing.
    const std::string ignored[] = {
        row("0100007F", (port + 1) & 0xFFFF, "0A", 4242),           // another port
        row("0100007F", port, "01", 4242),                          // a connection, not a listener
        row("00000000000000000000000001000000", port, "0A", 4242),  // ::1
        row("0200007F", port, "0A", 4242),                          // 127.0.0.2
    };
    for (const auto& extra : ignored) {
        check(same(loopbackListenerIn(tcp + extra, tcp6, port), before),
              "a row that takes nothing is ignored", extra);
        check(same(loopbackListenerIn(tcp, tcp6 + extra, port), before),
              "a row that takes nothing is ignored", extra);
    }

    // A listener on 127.0.0.1 itself is chosen first: it decides, unless another user is there as well.
    const unsigned added = before.kind == PortHolder::Kind::Found ? before.uid ^ 1u : 4242u;
    const PortHolder after = loopbackListenerIn(tcp + row("0100007F", port, "0A", added), tcp6, port);
    if (before.kind == PortHolder::Kind::None) {
        check(after.kind == PortHolder::Kind::Found && after.uid == added,
              "a lone 127.0.0.1 listener is found");
    } else {
        check((after.kind == PortHolder::Kind::Found && after.uid == added) ||
                  after.kind == PortHolder::Kind::Unknown,
              "a 127.0.0.1 listener outranks every other or ties with it");
    }
    // The same user's listener added again changes nothing.
    if (before.kind == PortHolder::Kind::Found) {
        const PortHolder again = loopbackListenerIn(
            tcp, tcp6 + row("00000000000000000000000000000000", port, "0A", before.uid), port);
        check(same(again, before), "another listener of the holder's user changes nothing");
    }
    return 0;
}
