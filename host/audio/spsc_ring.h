// A ring of fixed size between one producer thread and one consumer thread,
// without a lock: what an audio callback may take from (it must not wait
// for a lock or the allocator).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace tw {

template <typename T, std::size_t N> class SpscRing {
    static_assert((N & (N - 1)) == 0, "a power of two");

  public:
    // The producer's side; false when the ring is full (nothing is written).
    bool push(const T& v) {
        const std::size_t w = write_.load(std::memory_order_relaxed);
        if (w - read_.load(std::memory_order_acquire) == N) return false;
        slots_[w & (N - 1)] = v;
        write_.store(w + 1, std::memory_order_release);
        return true;
    }
    // The consumer's side; false when the ring is empty.
    bool pop(T& v) {
        const std::size_t r = read_.load(std::memory_order_relaxed);
        if (r == write_.load(std::memory_order_acquire)) return false;
        v = slots_[r & (N - 1)];
        read_.store(r + 1, std::memory_order_release);
        return true;
    }
    bool empty() const {
        return read_.load(std::memory_order_acquire) == write_.load(std::memory_order_acquire);
    }

  private:
    std::array<T, N> slots_{};
    alignas(64) std::atomic<std::size_t> write_{0};
    alignas(64) std::atomic<std::size_t> read_{0};
};

} // namespace tw
