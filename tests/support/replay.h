// The seed of a long simulated run and how to replay it. On the fake clock a
// seed gives one session, event for event, so a run that fails is replayed
// from its seed and its lost round traced to its cause.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fr::test {

// FR_SEED when set, else the run's own default.
inline std::uint32_t runSeed(std::uint32_t byDefault) {
    const char* set = std::getenv("FR_SEED");
    return set != nullptr && *set != '\0' ? static_cast<std::uint32_t>(std::strtoul(set, nullptr, 10)) : byDefault;
}

// The command that replays the current test with seed.
inline std::string replayCommand(std::uint32_t seed) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string command = "FR_SEED=" + std::to_string(seed);
    if (const char* minutes = std::getenv("FR_SOAK_MINUTES")) command += std::string(" FR_SOAK_MINUTES=") + minutes;
    command += " " + ::testing::internal::GetArgvs()[0];
    if (test != nullptr) command += std::string(" --gtest_filter=") + test->test_suite_name() + "." + test->name();
    return command;
}

// Prints the seed now and names it in every failure of the scope.
class SeedTrace {
public:
    explicit SeedTrace(std::uint32_t seed)
        : seed_(seed), trace_(__FILE__, __LINE__, "seed " + std::to_string(seed) + "; replay: " + replayCommand(seed)) {
        std::printf("seed %u; replay: %s\n", seed, replayCommand(seed).c_str());
        std::fflush(stdout);
    }
    std::uint32_t seed() const { return seed_; }

private:
    std::uint32_t seed_;
    ::testing::ScopedTrace trace_;
};

}  // namespace fr::test
