// The real kernel tables: listeners this process opens on loopback are found with this user's uid, on
// each kind of address that takes a connection to 127.0.0.1, and not on those that do not.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/kernel_port_owners.h"
#include "platform/unique_fd.h"
#include "tests/test_support.h"

namespace halvik {
namespace {

using platform::PortHolder;

// A socket listening on `address` (IPv4 or IPv6 text) at a port the kernel picks; the port, or 0 when
// the address cannot be bound here.
int listenOn(const std::string& address, UniqueFd& socketFd) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    const bool v6 = address.find(':') != std::string::npos;
    if (v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        if (::inet_pton(AF_INET6, address.c_str(), &in6->sin6_addr) != 1) {
            return 0;
        }
        length = sizeof(sockaddr_in6);
    } else {
        auto* in = reinterpret_cast<sockaddr_in*>(&storage);
        in->sin_family = AF_INET;
        if (::inet_pton(AF_INET, address.c_str(), &in->sin_addr) != 1) {
            return 0;
        }
        length = sizeof(sockaddr_in);
    }
    socketFd = UniqueFd(::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socketFd.valid() || ::bind(socketFd.get(), reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
        ::listen(socketFd.get(), 1) != 0 ||
        ::getsockname(socketFd.get(), reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        return 0;
    }
    return ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                    : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
}

TEST(KernelPortOwners, FindsThisProcesssLoopbackListenersWithItsUid) {
    struct Case {
        const char* address;
        bool takes127001;
    };
    const Case cases[] = {
        {"127.0.0.1", true}, {"0.0.0.0", true}, {"::", true}, {"::ffff:127.0.0.1", true}, {"::1", false},
    };
    platform::KernelPortOwners owners;
    for (const auto& c : cases) {
        UniqueFd listener;
        const int port = listenOn(c.address, listener);
        ASSERT_NE(port, 0) << c.address << ": cannot listen there on this machine";
        const PortHolder holder = owners.loopbackListener(port);
        if (!c.takes127001) {
            EXPECT_EQ(holder.kind, PortHolder::Kind::None) << c.address;
            continue;
        }
        ASSERT_EQ(holder.kind, PortHolder::Kind::Found) << c.address << ": " << holder.reason;
        EXPECT_EQ(holder.uid, ::geteuid()) << c.address;
        listener = UniqueFd();
        EXPECT_EQ(owners.loopbackListener(port).kind, PortHolder::Kind::None)
            << c.address << " after closing";
    }
}

TEST(KernelPortOwners, TablesThatCannotBeReadLeaveTheOwnerUnknownAndAMissingTcp6CountsAsEmpty) {
    testing::TempDir folder;
    platform::KernelPortOwners owners(folder.path());
    PortHolder holder = owners.loopbackListener(8780);
    EXPECT_EQ(holder.kind, PortHolder::Kind::Unknown);
    EXPECT_NE(holder.reason.find((folder / "tcp").string()), std::string::npos) << holder.reason;
    EXPECT_NE(holder.reason.find("No such file or directory"), std::string::npos) << holder.reason;

    testing::writeFile(
        folder / "tcp",
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
        "inode\n   0: 0100007F:224C 00000000:0000 0A 00000000:00000000 00:00000000 00000000 "
        "65534        0 1 1 0 100 0 0 10 0\n");
    holder = owners.loopbackListener(8780);
    EXPECT_EQ(holder.kind, PortHolder::Kind::Found) << holder.reason;
    EXPECT_EQ(holder.uid, 65534u);

    std::filesystem::create_directory(folder / "tcp6");  // there, but not a file that reads
    holder = owners.loopbackListener(8780);
    EXPECT_EQ(holder.kind, PortHolder::Kind::Unknown);
    EXPECT_NE(holder.reason.find((folder / "tcp6").string()), std::string::npos) << holder.reason;
}

}  // namespace
}  // namespace halvik
