#include "platform/thread_random.h"

#include <atomic>
#include <functional>
#include <random>
#include <thread>

#include "platform/per_thread.h"

namespace fr {

namespace {

std::atomic<std::uint64_t> gSeedCounter{0};

struct ThreadGenerator {
    std::mt19937 engine;
    bool seeded = false;
};

thread_local PerThread<ThreadGenerator> tGenerator;

void seed(ThreadGenerator& g, std::uint32_t clockMs) {
    const std::uint64_t counter = gSeedCounter.fetch_add(1, std::memory_order_relaxed);
    const std::uint64_t thread = std::hash<std::thread::id>{}(std::this_thread::get_id());
    std::seed_seq seq{static_cast<std::uint32_t>(clockMs), static_cast<std::uint32_t>(thread),
                      static_cast<std::uint32_t>(thread >> 32), static_cast<std::uint32_t>(counter),
                      static_cast<std::uint32_t>(counter >> 32)};
    g.engine.seed(seq);
    g.seeded = true;
}

}  // namespace

int threadRandomBetween(int lo, int hi, std::uint32_t clockMs) {
    if (hi <= lo) return lo;
    if (!tGenerator.seeded) seed(tGenerator, clockMs);
    std::uniform_int_distribution<int> pick(lo, hi);
    return pick(tGenerator.engine);
}

void reseedThreadRandom(std::uint32_t clockMs) {
    seed(tGenerator, clockMs);
}

}  // namespace fr
