#include "platform/listener_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

namespace halvik::platform {

namespace {

constexpr std::string_view kListenState = "0A";

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> result;
    std::size_t at = 0;
    while (true) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string_view::npos) {
            return result;
        }
        const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
        result.push_back(line.substr(at, end - at));
        at = end;
    }
}

template <typename T>
std::optional<T> number(std::string_view text, int base) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The kernel prints an address as 32-bit words, each as the hexadecimal of its in-memory value: the
// bytes come back by storing each word in this machine's own order.
std::optional<std::vector<std::uint8_t>> addressBytes(std::string_view hex) {
    if (hex.size() != 8 && hex.size() != 32) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < hex.size(); i += 8) {
        const auto word = number<std::uint32_t>(hex.substr(i, 8), 16);
        if (!word) {
            return std::nullopt;
        }
        std::array<std::uint8_t, 4> part{};
        std::memcpy(part.data(), &*word, part.size());
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

// Lower ranks are chosen first; none when the address never takes a connection to 127.0.0.1.
std::optional<int> rankOf(const std::vector<std::uint8_t>& address) {
    using Bytes = std::vector<std::uint8_t>;
    static const Bytes v4Loopback{127, 0, 0, 1};
    static const Bytes v4Any{0, 0, 0, 0};
    static const Bytes v6MappedLoopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1};
    static const Bytes v6MappedAny{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 0, 0};
    static const Bytes v6Any(16, 0);
    if (address == v4Loopback) {
        return 0;
    }
    if (address == v6MappedLoopback) {
        return 1;
    }
    if (address == v4Any) {
        return 2;
    }
    if (address == v6Any || address == v6MappedAny) {
        return 3;
    }
    return std::nullopt;
}

// The row's listener, if the row is one.
std::optional<ListenerRow> listenerIn(std::string_view line) {
    // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ...
    const auto fields = words(line);
    if (fields.size() < 8 || !fields[0].ends_with(':') || fields[3] != kListenState) {
        return std::nullopt;
    }
    const std::string_view local = fields[1];
    const std::size_t colon = local.find(':');
    if (colon == std::string_view::npos || local.size() - colon - 1 != 4) {
        return std::nullopt;
    }
    auto address = addressBytes(local.substr(0, colon));
    const auto localPort = number<unsigned>(local.substr(colon + 1), 16);
    const auto uid = number<uid_t>(fields[7], 10);
    if (!address || !localPort || !uid) {
        return std::nullopt;
    }
    return ListenerRow{.address = std::move(*address), .port = static_cast<int>(*localPort), .uid = *uid};
}

}  // namespace

PortHolder loopbackListenerAmong(std::span<const ListenerRow> listeners, int port) {
    std::optional<int> best;
    std::set<uid_t> users;
    for (const ListenerRow& listener : listeners) {
        const auto rank = listener.port == port ? rankOf(listener.address) : std::nullopt;
        if (!rank || (best && *rank > *best)) {
            continue;
        }
        if (!best || *rank < *best) {
            best = rank;
            users.clear();
        }
        users.insert(listener.uid);
    }
    if (!best) {
        return {};
    }
    if (users.size() > 1) {
        return {.kind = PortHolder::Kind::Unknown,
                .reason = "listeners of " + std::to_string(users.size()) + " users on the port"};
    }
    return {.kind = PortHolder::Kind::Found, .uid = *users.begin()};
}

std::vector<ListenerRow> listenersIn(std::string_view tcpTable, std::string_view tcp6Table) {
    std::vector<ListenerRow> listeners;
    for (const std::string_view table : {tcpTable, tcp6Table}) {
        std::size_t at = 0;
        while (at < table.size()) {
            const std::size_t end = std::min(table.find('\n', at), table.size());
            if (auto listener = listenerIn(table.substr(at, end - at))) {
                listeners.push_back(std::move(*listener));
            }
            at = end + 1;
        }
    }
    return listeners;
}

PortHolder loopbackListenerIn(std::string_view tcpTable, std::string_view tcp6Table, int port) {
    return loopbackListenerAmong(listenersIn(tcpTable, tcp6Table), port);
}

}  // namespace halvik::platform
