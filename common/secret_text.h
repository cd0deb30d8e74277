// Memory for secrets: the text of keys.env and the tunnel key parsed from it. Every buffer is zeroed with
// explicit_bzero before it goes back to the heap, including the ones a growing container leaves behind,
// so the key's bytes do not linger in freed memory once it has been hashed. What this cannot reach:
// copies the kernel, the C library or a caller makes outside these buffers (a std::string built from
// view(), a register or stack slot), and pages the system swapped out before the wipe.
// Header only, no state; any thread.
#pragma once

#include <string.h>  // explicit_bzero

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace halvik {

// An allocator that wipes on deallocate. `Upstream` does the real allocation (a test puts a recording one
// there to see what comes back).
template <typename T, typename Upstream = std::allocator<T>>
class WipingAllocator {
    using Traits = std::allocator_traits<Upstream>;

  public:
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = WipingAllocator<U, typename Traits::template rebind_alloc<U>>;
    };

    WipingAllocator() = default;
    template <typename U, typename V>
    explicit(false) WipingAllocator(const WipingAllocator<U, V>& other) : upstream_(other.upstream()) {}

    T* allocate(std::size_t n) { return Traits::allocate(upstream_, n); }
    void deallocate(T* p, std::size_t n) {
        explicit_bzero(p, n * sizeof(T));
        Traits::deallocate(upstream_, p, n);
    }
    const Upstream& upstream() const { return upstream_; }

    friend bool operator==(const WipingAllocator& a, const WipingAllocator& b) {
        return a.upstream_ == b.upstream_;
    }

  private:
    Upstream upstream_;
};

// A vector whose every buffer is wiped when released.
template <typename T, typename Upstream = std::allocator<T>>
using SecretVector = std::vector<T, WipingAllocator<T, Upstream>>;

// Bytes of secret text. No small-string buffer inside the object (unlike std::string), so moving one hands
// over its heap buffer and leaves no copy behind.
template <typename Upstream = std::allocator<char>>
class BasicSecretText {
  public:
    BasicSecretText() = default;
    explicit BasicSecretText(std::string_view text) : bytes_(text.begin(), text.end()) {}

    std::string_view view() const { return {bytes_.data(), bytes_.size()}; }
    bool empty() const { return bytes_.empty(); }
    std::size_t size() const { return bytes_.size(); }
    char* data() { return bytes_.data(); }

    void reserve(std::size_t size) { bytes_.reserve(size); }
    // New bytes are zero; a shrink keeps the buffer, which is wiped when released.
    void resize(std::size_t size) { bytes_.resize(size); }
    void append(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }

  private:
    SecretVector<char, Upstream> bytes_;
};

using SecretText = BasicSecretText<>;

}  // namespace halvik
