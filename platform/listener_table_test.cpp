// The rule that finds the listener for 127.0.0.1:PORT among the kernel's TCP listeners, on table rows as
// this (little-endian) machine's kernel writes them.
#include "platform/listener_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvik::platform {
namespace {

constexpr const char* kTcpHeader =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
constexpr const char* kTcp6Header =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue "
    "tr "
    "tm->when retrnsmt   uid  timeout inode\n";

// Port 8780 is 224C.
constexpr const char* kV4Loopback = "0100007F";
constexpr const char* kV4Any = "00000000";
constexpr const char* kV6Any = "00000000000000000000000000000000";
constexpr const char* kV6MappedLoopback = "0000000000000000FFFF00000100007F";
constexpr const char* kV6MappedAny = "0000000000000000FFFF000000000000";
constexpr const char* kV6Loopback = "00000000000000000000000001000000";

std::string row(const std::string& local, const std::string& state, const std::string& uid) {
    const std::string remote = local.size() == 8 ? "00000000:0000" : std::string(32, '0') + ":0000";
    return "   0: " + local + " " + remote + " " + state + " 00000000:00000000 00:00000000 00000000 " + uid +
           "        0 29457 1 00000000449848b0 100 0 0 10 0\n";
}
std::string listening(const std::string& address, const std::string& uid, const std::string& port = "224C") {
    return row(address + ":" + port, "0A", uid);
}

struct Tables {
    std::string tcp;
    std::string tcp6;
};

PortHolder found(uid_t uid) {
    return {.kind = PortHolder::Kind::Found, .uid = uid};
}

TEST(LoopbackListenerIn, FindsTheSocketThatTakesAConnectionTo127001) {
    using Kind = PortHolder::Kind;
    struct Case {
        const char* name;
        Tables tables;
        PortHolder expected;
    };
    const Case cases[] = {
        {"own user on 127.0.0.1", {listening(kV4Loopback, "1000"), ""}, found(1000)},
        {"another user on 127.0.0.1", {listening(kV4Loopback, "65534"), ""}, found(65534)},
        {"root", {listening(kV4Loopback, "0"), ""}, found(0)},
        {"0.0.0.0", {listening(kV4Any, "65534"), ""}, found(65534)},
        {"::", {"", listening(kV6Any, "65534")}, found(65534)},
        {"::ffff:127.0.0.1", {"", listening(kV6MappedLoopback, "65534")}, found(65534)},
        {"::ffff:0.0.0.0", {"", listening(kV6MappedAny, "65534")}, found(65534)},
        {"::1 takes no IPv4 connection", {"", listening(kV6Loopback, "65534")}, {}},
        {"127.0.0.2 is another address", {listening("0200007F", "65534"), ""}, {}},
        {"another port", {listening(kV4Loopback, "65534", "224D"), listening(kV6Any, "65534", "0000")}, {}},
        {"port in lower-case hex", {listening(kV4Loopback, "65534", "224c"), ""}, found(65534)},
        {"an accepted connection on the port is no listener",
         {row(std::string(kV4Loopback) + ":224C", "01", "65534") +
              row(std::string(kV4Loopback) + ":224C", "06", "7"),
          ""},
         {}},
        {"nothing", {kTcpHeader, kTcp6Header}, {}},
        {"rows after the header, among others",
         {kTcpHeader + listening(kV4Any, "0", "07E8") + listening(kV4Loopback, "1000"), kTcp6Header},
         found(1000)},
        // The bound address wins over the wildcard, and IPv4 over IPv6 at the same level.
        {"127.0.0.1 before 0.0.0.0",
         {listening(kV4Any, "65534") + listening(kV4Loopback, "1000"), ""},
         found(1000)},
        {"127.0.0.1 before a v6-only ::",
         {listening(kV4Loopback, "1000"), listening(kV6Any, "65534")},
         found(1000)},
        {"::ffff:127.0.0.1 before 0.0.0.0",
         {listening(kV4Any, "65534"), listening(kV6MappedLoopback, "1000")},
         found(1000)},
        {"0.0.0.0 before a v6-only ::", {listening(kV4Any, "1000"), listening(kV6Any, "65534")}, found(1000)},
        {"127.0.0.1 before ::ffff:127.0.0.1",
         {listening(kV4Loopback, "1000"), listening(kV6MappedLoopback, "65534")},
         found(1000)},
        {"several sockets of one user (SO_REUSEPORT)",
         {listening(kV4Loopback, "1000") + listening(kV4Loopback, "1000"), ""},
         found(1000)},
        {"equal listeners of two users cannot be told apart",
         {"", listening(kV6MappedAny, "65534") + listening(kV6Any, "1000")},
         {.kind = Kind::Unknown, .reason = "listeners of 2 users on the port"}},
    };
    for (const auto& c : cases) {
        const PortHolder holder = loopbackListenerIn(c.tables.tcp, c.tables.tcp6, 8780);
        EXPECT_EQ(holder.kind, c.expected.kind) << c.name;
        EXPECT_EQ(holder.uid, c.expected.uid) << c.name;
        EXPECT_EQ(holder.reason, c.expected.reason) << c.name;
    }
}

TEST(LoopbackListenerIn, SkipsRowsThatAreNotWellFormed) {
    const std::string good = listening(kV4Loopback, "65534");
    const std::string malformed[] = {
        "",
        "garbage\n",
        "   0: 0100007F:224C\n",                                                               // cut short
        "   0: 0100007F:224C 00000000:0000 0A 00000000:00000000 00:00000000 00000000\n",       // no uid
        "   0 0100007F:224C 00000000:0000 0A 00000000:00000000 00:00000000 00000000 65534\n",  // no "0:"
        listening("0100007", "65534"),                            // short address
        listening("0100007G", "65534"),                           // not hex
        listening(std::string(kV6Any) + "00", "65534"),           // neither 8 nor 32 digits
        listening(kV4Loopback, "65534", "224"),                   // short port
        listening(kV4Loopback, "65534", "0224C"),                 // long port
        listening(kV4Loopback, "-1"),                             // signed uid
        listening(kV4Loopback, "655x4"),                          // uid not a number
        listening(kV4Loopback, "99999999999"),                    // uid out of range
        row(std::string(kV4Loopback) + "224C", "0A", "65534"),    // no colon
        row(std::string(kV4Loopback) + ":224C", "0a0", "65534"),  // not the listen state
    };
    for (const auto& line : malformed) {
        EXPECT_EQ(loopbackListenerIn(line, line, 8780).kind, PortHolder::Kind::None) << line;
        // A good row after it is still read, with no line ending needed at the end of the text.
        const std::string goodUnended = good.substr(0, good.size() - 1);
        const PortHolder holder = loopbackListenerIn(line + "\n" + goodUnended, "", 8780);
        EXPECT_EQ(holder.kind, PortHolder::Kind::Found) << line;
        EXPECT_EQ(holder.uid, 65534u) << line;
    }
}

// The text tables and the netlink answers feed the same rule: a row's address comes out as the socket's
// bytes in network order, as netlink gives them, with the port and uid.
TEST(ListenersIn, GivesEachRowsAddressInNetworkOrderWithItsPortAndUid) {
    const auto listeners = listenersIn(
        kTcpHeader + listening(kV4Loopback, "1000") + row(std::string(kV4Any) + ":224C", "01", "7"),
        kTcp6Header + listening(kV6MappedLoopback, "65534", "01BB"));
    const std::vector<ListenerRow> expected{
        {.address = {127, 0, 0, 1}, .port = 8780, .uid = 1000},
        {.address = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1}, .port = 443, .uid = 65534}};
    EXPECT_EQ(listeners, expected);
}

TEST(LoopbackListenerAmong, PassesOverListenersOnOtherPorts) {
    const std::vector<ListenerRow> listeners{
        {.address = {127, 0, 0, 1}, .port = 8781, .uid = 7},
        {.address = std::vector<std::uint8_t>(16, 0), .port = 8780, .uid = 1000},
        {.address = {127, 0, 0, 1}, .port = 8779, .uid = 7},
    };
    const PortHolder holder = loopbackListenerAmong(listeners, 8780);
    EXPECT_EQ(holder.kind, PortHolder::Kind::Found);
    EXPECT_EQ(holder.uid, 1000u);
    EXPECT_EQ(loopbackListenerAmong(listeners, 80).kind, PortHolder::Kind::None);
}

}  // namespace
}  // namespace halvik::platform
