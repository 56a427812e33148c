// A 1-based growable list whose entries never move. One thread (the
// user-interface thread) appends while other threads read entries below the
// published count: the count is stored with release order after the entry is
// written, and read with acquire order, so a reader that sees index i < size()
// sees entry i complete. Chunks are allocated once and kept, so an append never
// moves or frees an entry another thread may hold. clear() is called only when
// no other thread reads the list any more (after the run's threads ended).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>

namespace fr {

template <typename T, std::size_t kChunkSize = 32, std::size_t kMaxChunks = 128>
class StableList {
public:
    static constexpr std::size_t kCapacity = kChunkSize * kMaxChunks;

    std::size_t size() const { return count_.load(std::memory_order_acquire); }
    bool empty() const { return size() == 0; }

    // Appends an entry initialised by init(entry); gives its 1-based index, or
    // 0 when the list is full. Single writer only.
    template <typename Init>
    std::size_t appendWith(Init&& init) {
        const std::size_t n = count_.load(std::memory_order_relaxed);
        if (n >= kCapacity) return 0;
        auto& chunk = chunks_[n / kChunkSize];
        if (!chunk) chunk = std::make_unique<Chunk>();
        init((*chunk)[n % kChunkSize]);
        count_.store(n + 1, std::memory_order_release);
        return n + 1;
    }

    // Entry i, 1-based; the caller checks 1 <= i <= size().
    T& at(std::size_t i) { return (*chunks_[(i - 1) / kChunkSize])[(i - 1) % kChunkSize]; }
    const T& at(std::size_t i) const { return (*chunks_[(i - 1) / kChunkSize])[(i - 1) % kChunkSize]; }

    // Empties the list; entries are re-initialised by their next append.
    void clear() { count_.store(0, std::memory_order_release); }

private:
    using Chunk = std::array<T, kChunkSize>;
    std::array<std::unique_ptr<Chunk>, kMaxChunks> chunks_{};
    std::atomic<std::size_t> count_{0};
};

}  // namespace fr
