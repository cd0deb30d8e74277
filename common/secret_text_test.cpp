#include "common/secret_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/file_contents.h"
#include "tests/test_support.h"

namespace halvik {
namespace {

using namespace std::string_literals;

// Every buffer handed back to the heap, and whether it was all zero at that moment.
struct Released {
    std::size_t bytes;
    bool zero;
};
std::vector<Released>& released() {
    static std::vector<Released> list;
    return list;
}

template <typename T>
struct CheckingAllocator {
    using value_type = T;
    CheckingAllocator() = default;
    template <typename U>
    explicit(false) CheckingAllocator(const CheckingAllocator<U>&) {}
    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(p);
        const std::size_t size = n * sizeof(T);
        released().push_back(
            {size, std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; })});
        std::allocator<T>().deallocate(p, n);
    }
    friend bool operator==(const CheckingAllocator&, const CheckingAllocator&) { return true; }
};

TEST(SecretText, EveryBufferItHeldIsZeroWhenReleased) {
    released().clear();
    {
        BasicSecretText<CheckingAllocator<char>> text("TS_AUTHKEY=tskey-auth-k");
        for (int i = 0; i < 20; ++i) {
            text.append("0123456789abcdef");  // grows, leaving old buffers behind
        }
        BasicSecretText<CheckingAllocator<char>> moved = std::move(text);
        moved.resize(3);
        EXPECT_EQ(moved.view(), "TS_");
    }
    ASSERT_GE(released().size(), 3u);
    for (const Released& r : released()) {
        EXPECT_TRUE(r.zero) << r.bytes << " bytes released with data in them";
    }
}

TEST(SecretText, WideBuffersAreWipedToo) {
    released().clear();
    {
        SecretVector<char32_t, CheckingAllocator<char32_t>> decoded;
        for (char32_t c : U"ключ-tskey-0123456789") {
            decoded.push_back(c);
        }
    }
    ASSERT_GE(released().size(), 2u);
    EXPECT_TRUE(std::all_of(released().begin(), released().end(), [](const Released& r) { return r.zero; }));
}

TEST(SecretText, TheCheckSeesAPlainBufferThatKeepsItsBytes) {
    released().clear();
    { std::vector<char, CheckingAllocator<char>> plain{'k', 'e', 'y'}; }
    ASSERT_EQ(released().size(), 1u);
    EXPECT_FALSE(released()[0].zero);
}

TEST(SecretFileContents, ReadsTheWholeRegularFileAndNothingElse) {
    testing::TempDir temp;
    const std::string big(70000, 'k');
    const std::string cases[] = {"", "TS_AUTHKEY=k\n", "A=\0\nTS_AUTHKEY=k\xff"s, big};
    for (const std::string& content : cases) {
        testing::writeFile(temp / "keys.env", content);
        const std::optional<SecretText> read = secretFileContents(temp / "keys.env");
        ASSERT_TRUE(read);
        EXPECT_EQ(read->view(), content);
    }
    EXPECT_FALSE(secretFileContents(temp / "missing"));
    EXPECT_FALSE(secretFileContents(temp.path()));  // a directory
}

}  // namespace
}  // namespace halvik
