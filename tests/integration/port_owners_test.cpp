// The real kernel: listeners this process opens on loopback are found with this user's uid, on each kind
// of address that takes a connection to 127.0.0.1, and not on those that do not, by each way of asking
// (netlink alone, the /proc/net tables alone, and KernelPortOwners, which asks netlink first and reads the
// tables where netlink is forbidden).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <thread>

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

struct Way {
    const char* name;
    std::function<PortHolder(int)> ask;
};

const Way kWays[] = {
    {"netlink", platform::loopbackListenerOverNetlink},
    {"/proc/net tables", [](int port) { return platform::loopbackListenerInTables("/proc/net", port); }},
    {"KernelPortOwners", [](int port) { return platform::KernelPortOwners().loopbackListener(port); }},
};

TEST(KernelPortOwners, FindsThisProcesssLoopbackListenersWithItsUidEachWay) {
    struct Case {
        const char* address;
        bool takes127001;
    };
    const Case cases[] = {
        {"127.0.0.1", true}, {"0.0.0.0", true}, {"::", true}, {"::ffff:127.0.0.1", true}, {"::1", false},
    };
    for (const auto& way : kWays) {
        for (const auto& c : cases) {
            UniqueFd listener;
            const int port = listenOn(c.address, listener);
            ASSERT_NE(port, 0) << c.address << ": cannot listen there on this machine";
            const PortHolder holder = way.ask(port);
            if (!c.takes127001) {
                EXPECT_EQ(holder.kind, PortHolder::Kind::None) << way.name << ", " << c.address;
                continue;
            }
            ASSERT_EQ(holder.kind, PortHolder::Kind::Found)
                << way.name << ", " << c.address << ": " << holder.reason;
            EXPECT_EQ(holder.uid, ::geteuid()) << way.name << ", " << c.address;
            listener = UniqueFd();
            EXPECT_EQ(way.ask(port).kind, PortHolder::Kind::None)
                << way.name << ", " << c.address << " after closing";
        }
    }
}

// The uid the kernel gives is the socket's owner's, not the asker's: a listener opened by a thread that
// has become another user (the raw system call changes that thread alone).
TEST(KernelPortOwners, FindsAnotherUsersListenerWithThatUsersUidEachWay) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to open a listener as another user";
    }
    constexpr uid_t kNobody = 65534;
    UniqueFd listener;
    int port = 0;
    std::thread([&] {
        if (::syscall(SYS_setresuid, kNobody, kNobody, kNobody) == 0) {
            port = listenOn("127.0.0.1", listener);
        }
    }).join();
    ASSERT_NE(port, 0) << "cannot listen as uid " << kNobody;
    for (const auto& way : kWays) {
        const PortHolder holder = way.ask(port);
        ASSERT_EQ(holder.kind, PortHolder::Kind::Found) << way.name << ": " << holder.reason;
        EXPECT_EQ(holder.uid, kNobody) << way.name;
    }
}

// What `ask` answers on a thread of its own where netlink sockets, opening files, or both fail with EACCES,
// as in a sandbox; a seccomp filter holds for the thread that installs it, so the rest of the process is
// untouched.
PortHolder askInSandbox(bool forbidNetlink, bool forbidOpen, const std::function<PortHolder(int)>& ask,
                        int port) {
    constexpr __u32 kNothing = 0xFFFFFFFF;  // no address family, no system call
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, forbidNetlink ? AF_NETLINK : kNothing, 2, 1),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, forbidOpen ? __NR_openat : kNothing, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
    };
    const sock_fprog filter{.len = std::size(program), .filter = program};
    PortHolder holder{.kind = PortHolder::Kind::Unknown, .reason = "no sandbox"};
    std::thread([&] {
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter, 0, 0) != 0) {
            holder.reason = std::string("no sandbox: ") + std::strerror(errno);
            return;
        }
        holder = ask(port);
    }).join();
    return holder;
}

TEST(KernelPortOwners, AsksNetlinkFirstAndReadsTheTablesWhereNetlinkIsForbidden) {
    using Kind = PortHolder::Kind;
    struct Case {
        const char* name;
        bool forbidNetlink;
        bool forbidOpen;
        const Way& way;
        Kind expected;
        std::vector<std::string> reasonNames;
    };
    const Way& netlink = kWays[0];
    const Way& tables = kWays[1];
    const Way& owners = kWays[2];
    const Case cases[] = {
        {"files forbidden, netlink answers", false, true, owners, Kind::Found, {}},
        {"files forbidden, the tables alone", false, true, tables, Kind::Unknown, {"/proc/net/tcp"}},
        {"netlink forbidden, the tables answer", true, false, owners, Kind::Found, {}},
        {"netlink forbidden, netlink alone", true, false, netlink, Kind::Unknown, {"netlink socket"}},
        {"both forbidden", true, true, owners, Kind::Unknown, {"/proc/net/tcp", "netlink socket", "denied"}},
    };
    UniqueFd listener;
    const int port = listenOn("127.0.0.1", listener);
    ASSERT_NE(port, 0);
    for (const auto& c : cases) {
        const PortHolder holder = askInSandbox(c.forbidNetlink, c.forbidOpen, c.way.ask, port);
        ASSERT_EQ(holder.reason.find("no sandbox"), std::string::npos) << holder.reason;
        EXPECT_EQ(holder.kind, c.expected) << c.name << ": " << holder.reason;
        if (c.expected == Kind::Found) {
            EXPECT_EQ(holder.uid, ::geteuid()) << c.name;
        }
        for (const auto& name : c.reasonNames) {
            EXPECT_NE(holder.reason.find(name), std::string::npos) << c.name << ": " << holder.reason;
        }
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
