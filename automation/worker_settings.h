// The main window's settings as the workers read them "at the moment of use".
// The user-interface thread mirrors every control into these atomics when the
// control changes, so a worker never waits on (or deadlocks with) a busy
// user-interface thread to read a setting.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace fr {

// Items of "组合框_奖励框", by position.
enum class AlarmMethod : std::int32_t { None = -1, SoundAndSpeaker = 0, SoundOnly = 1, SpeakerOnly = 2 };

struct WorkerSettings {
    std::atomic<AlarmMethod> alarmMethod{AlarmMethod::SoundAndSpeaker};
    std::atomic<std::int32_t> flashFishHelp{0};  // 0 不帮忙, 1 空闲时帮忙, -1 none chosen
    std::atomic<std::int32_t> inputMethod{0};    // 0 random, 1 mouse, 2 keyboard, -1 none chosen
    std::atomic<std::int32_t> buyer{0};          // position in "组合框_NPC", -1 none chosen
    std::atomic<bool> stopOnTrouble{false};      // "选择框_异常"
    std::atomic<bool> fastReeling{false};        // "选择框_超快拉竿"
};

// Four buyers times ten fish; byte 10 b + k (k from 1) is buyer b's fish k,
// 2 = sell. Written by the user-interface thread when the main window stores
// its boxes, read by workers at the moment of use.
inline constexpr int kFishSelectionSize = 40;
using FishSelection = std::array<std::atomic<std::uint8_t>, kFishSelectionSize>;

}  // namespace fr
