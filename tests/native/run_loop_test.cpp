// The worker's run loop against the simulated game: which round each first
// message and each line-4 message starts, the hourly regroup's arithmetic,
// the reward-box alarm's methods and the help with flashing fish. The round
// handlers and the team's operations are replaced by a recording worker, so
// each test sees what the loop decided.
#include "automation/run_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "automation/fishing_worker.h"
#include "automation/run.h"
#include "platform/fake/fake_draw_panel.h"
#include "shell/process_state.h"
#include "sim/fake_game_host.h"
#include "sim/recognition_layers.h"
#include "tests/support/driven_window.h"
#include "tests/support/pixels_layer.h"

namespace fr {
namespace {

// GBK bytes of the message characters the tests write.
constexpr const char* kGood = "\xBA\xC3";
constexpr const char* kImage = "\xCF\xF3";
constexpr const char* kFish = "\xD3\xE3";
constexpr const char* kRod = "\xB8\xCD";
constexpr const char* kHook = "\xB9\xB3";
constexpr const char* kWater = "\xCB\xAE";
constexpr const char* kStill = "\xBE\xB2";
constexpr const char* kSurface = "\xC3\xE6";
constexpr const char* kOdd = "\xC6\xE6";
constexpr const char* kBelow = "\xCF\xC2";
constexpr const char* kStrange = "\xD2\xEC";
constexpr const char* kLe = "\xC1\xCB";

// Records the loop's calls of the operations other work builds; a round ends
// the worker (0) unless told otherwise.
class RecordingWorker : public FishingWorker {
public:
    using FishingWorker::FishingWorker;
    std::vector<std::string> calls;
    std::function<void()> afterFirstStep;
    std::int32_t roundResult = 0;
    std::int32_t syncResult = 0;

    std::int32_t record(const std::string& what, std::int32_t result) {
        std::lock_guard<std::mutex> hold(mutex_);
        calls.push_back(what);
        return result;
    }
    std::vector<std::string> seen() {
        std::lock_guard<std::mutex> hold(mutex_);
        return calls;
    }
    std::int32_t leaderPrepareFishing(std::int32_t map) override {
        viewTop = 22;
        regroupBaseTick = static_cast<std::int32_t>(platform().tickCount() + 60000);
        return record("prepare " + std::to_string(map), 1);
    }
    // A regroup the hour called for, told apart from one a screen called for.
    std::int32_t syncTeam() override {
        const bool hourly = tickPassed(platform().tickCount(), static_cast<std::uint32_t>(regroupBaseTick), 3600000);
        return record(hourly ? "hourly sync" : "sync", syncResult);
    }
    // Cells the test declares to show a character: the red 鱼竿 message has
    // its two marks on glyph pixels of the game's font, which the simulator's
    // font need not have, so that message's cells are declared.
    std::map<std::pair<int, int>, MessageChar> declared;
    CellMask captureLineCellMask(std::int32_t column, std::int32_t line) override {
        const auto it = declared.find({column, line});
        if (it != declared.end()) return context().masks.of(it->second);
        return FishingWorker::captureLineCellMask(column, line);
    }
    // The first step casts once and then takes line 1; whatever a test shows
    // from its second cast on comes after the first step.
    std::function<void(int)> onCast;  // with the number of the cast, from 1
    std::int32_t castIfOwnSpotIdle() override {
        ++casts_;
        if (casts_ == 2 && afterFirstStep) afterFirstStep();
        if (onCast) onCast(casts_);
        return 1;
    }
    std::int32_t useItemFromBag() override { return record("bag", 1); }
    std::int32_t handleSuddenNpc(std::int32_t line) override { return record("npc " + std::to_string(line), 1); }
    std::int32_t dismissResultDialog() override { return 0; }
    std::int32_t roundAfterSeems() override { return record("seems", roundResult); }
    std::int32_t roundAfterRod() override { return record("rod", roundResult); }
    std::int32_t roundAfterHook() override { return record("hook", roundResult); }
    std::int32_t roundAfterStillWater() override { return record("still water", roundResult); }
    std::int32_t roundAfterFishBelow() override { return record("fish below", roundResult); }
    std::int32_t roundAfterStillWater2() override { return record("still water 2", roundResult); }
    std::int32_t roundAfterWaterSurface() override { return record("water surface", roundResult); }
    std::int32_t roundAfterOddFish() override { return record("odd fish", roundResult); }

private:
    std::mutex mutex_;
    int casts_ = 0;
};

struct LoopFixture : ::testing::Test {
    FakePlatform platform{Size{1920, 1080}};
    sim::FakeGameHost host{platform};
    FakeDrawPanel simPanel;
    FakeDrawPanel panel;
    ProcessState state;
    MessageMasks masks = buildMessageMasks(panel);
    WindowHandle window = host.addGame(Point{0, 0}, "s", "me");
    sim::FishingViewLayer* view = nullptr;
    test::PixelsLayer* pixels = nullptr;
    sim::FishingPanelIconLayer* icon = nullptr;
    std::unique_ptr<RecordingWorker> worker;

    LoopFixture() {
        auto v = std::make_unique<sim::FishingViewLayer>(simPanel, 22);
        view = v.get();
        host.game(window).addLayer(std::move(v));
        auto px = std::make_unique<test::PixelsLayer>();
        pixels = px.get();
        host.game(window).addLayer(std::move(px));
        auto i = std::make_unique<sim::FishingPanelIconLayer>(std::nullopt);
        icon = i.get();
        host.game(window).addLayer(std::move(i));
        state.cursorSignature.set({152, 240, 224, 176, 156, 88});
        test::addDrivenWindow(state, window, platform.dcOf(window));
        const std::string title = platform.windowTitle(window);
        state.teamTitleList.appendWith([&](std::string& e) { e = title; });
        state.teamReadyFlags.appendWith([](auto& e) { e.store(0); });
        state.teamTitleList.appendWith([](std::string& e) { e.clear(); });
        state.teamReadyFlags.appendWith([](auto& e) { e.store(0); });
        worker = std::make_unique<RecordingWorker>(WorkerContext{platform, state, masks, panel});
    }
    void line(int l, const std::string& text) { view->setLine(12, l, text); }
    // Lets one frame pass, so what the layers were told shows.
    void frame() { platform.sleep(20); }
};

TEST_F(LoopFixture, TheFirstMessageInLineOneStartsItsRound) {
    struct Case {
        std::vector<std::string> lines;  // lines 1 and 2 of the own column
        int map;
        std::string round;
    } cases[] = {
        {{kGood + std::string(kImage)}, 9, "seems"},
        {{kFish + std::string(kRod)}, 9, "rod"},
        {{kFish + std::string(kHook)}, 9, "hook"},
        {{kWater, kStill}, 9, "still water"},
        {{kWater, kStill}, 5, "still water 2"},
        {{kWater + std::string(kSurface)}, 9, "water surface"},
        {{kFish, kOdd}, 9, "odd fish"},
        {{kFish, kBelow}, 9, "fish below"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.round);
        view->clearLines();
        frame();
        worker = std::make_unique<RecordingWorker>(WorkerContext{platform, state, masks, panel});
        // The message comes once the first step is over (line 1 blank then).
        worker->afterFirstStep = [&] {
            line(1, c.lines[0]);
            if (c.lines.size() > 1) line(2, c.lines[1]);
        };
        worker->runFishingLoop(1, c.map);
        EXPECT_EQ(worker->seen(), (std::vector<std::string>{"prepare " + std::to_string(c.map), c.round}));
    }
}

TEST_F(LoopFixture, WaterAloneEndsTheFirstPhaseAndTextInLineOneSkipsIt) {
    // 水 with neither 静 below nor 面 beside: no round; line 4 decides next.
    worker->afterFirstStep = [&] {
        line(1, kWater);
        line(4, kOdd + std::string(kStrange));
    };
    worker->runFishingLoop(1, 9);
    EXPECT_EQ(worker->seen(), (std::vector<std::string>{"prepare 9", "odd fish"}));

    // Line 1 holds a message already at the first step: no first phase at all.
    view->clearLines();
    line(1, kGood + std::string(kImage));
    line(4, kOdd + std::string(kStrange));
    frame();
    worker = std::make_unique<RecordingWorker>(WorkerContext{platform, state, masks, panel});
    worker->runFishingLoop(1, 9);
    EXPECT_EQ(worker->seen(), (std::vector<std::string>{"prepare 9", "odd fish"}));
}

TEST_F(LoopFixture, LineFourStartsItsRoundAndRedRodMarksRegroup) {
    struct Case {
        std::string line4, line3;
        int map;
        bool redMarks;
        std::string call;
    } cases[] = {
        {kGood + std::string(kImage), "", 9, false, "seems"},
        {kFish + std::string(kRod), "", 9, false, "rod"},
        {kFish + std::string(kRod), "", 9, true, "sync"},
        {kLe, kFish + std::string(kHook), 9, false, "hook"},
        {kStill, kWater, 9, false, "still water"},
        {kStill, kWater, 5, false, "still water 2"},
        {kBelow, kFish, 9, false, "fish below"},
        {kWater + std::string(kSurface), "", 9, false, "water surface"},
        {kOdd + std::string(kStrange), "", 9, false, "odd fish"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        view->clearLines();
        pixels->clear();
        line(1, kLe);  // not blank: straight to the fishing loop
        line(4, c.line4);
        if (!c.line3.empty()) line(3, c.line3);
        if (c.redMarks) {
            pixels->set(12 + 3, 22 + 391, rgb(248, 0, 0));
            pixels->set(12 + 14, 22 + 391, rgb(248, 0, 0));
        }
        frame();
        worker = std::make_unique<RecordingWorker>(WorkerContext{platform, state, masks, panel});
        if (c.redMarks) worker->declared = {{{1, 4}, MessageChar::Fish}, {{2, 4}, MessageChar::Rod}};
        worker->runFishingLoop(1, c.map);
        EXPECT_EQ(worker->seen(), (std::vector<std::string>{"prepare " + std::to_string(c.map), c.call}));
    }
}

TEST(HourlyRegroup, TheTickDifferenceIsReadModulo32Bits) {
    constexpr std::uint32_t kHour = 3600000;
    struct Case {
        const char* name;
        std::uint32_t base, now;
        bool passed;
    } cases[] = {
        {"in the 60 s after the column was found", 1000 + 60000, 1000 + 30000, false},
        {"exactly an hour", 5000, 5000 + kHour, false},
        {"the first tick past the hour", 5000, 5000 + kHour + 1, true},
        {"across the sign change", 0x7FFFFFFFu - 100, 0x7FFFFFFFu - 100 + kHour + 1, true},
        {"across the wrap", 0xFFFFFFFFu - 100, 0xFFFFFFFFu - 100 + kHour + 1, true},
        {"across the wrap, not yet", 0xFFFFFFFFu - 100, 0xFFFFFFFFu - 100 + kHour, false},
    };
    for (const Case& c : cases) EXPECT_EQ(tickPassed(c.now, c.base, kHour), c.passed) << c.name;
}

TEST_F(LoopFixture, TheHourlyRegroupComesOnTheFirstPassPastTheHour) {
    line(1, kLe);
    frame();
    worker->afterFirstStep = [&] {
        // The column was found 61 minutes ago.
        worker->regroupBaseTick = static_cast<std::int32_t>(platform.tickCount() - 3600001);
    };
    worker->runFishingLoop(1, 9);
    EXPECT_EQ(worker->seen(), (std::vector<std::string>{"prepare 9", "hourly sync"}));
}

TEST_F(LoopFixture, TheRewardBoxAlarmFollowsTheMethodReadAtItsStart) {
    struct Case {
        AlarmMethod method;
        bool sound, speaker;
    } cases[] = {
        {AlarmMethod::SoundAndSpeaker, true, true},
        {AlarmMethod::SoundOnly, true, false},
        {AlarmMethod::SpeakerOnly, false, true},
    };
    // The team's marks without the regroup marker: the reward box.
    const int marks[][5] = {{366, 45, 224, 252, 248},
                            {367, 45, 48, 120, 56},
                            {390, 49, 224, 252, 248},
                            {412, 45, 48, 120, 56},
                            {413, 45, 224, 252, 248}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.method));
        view->clearLines();
        pixels->clear();
        icon->place(std::nullopt);
        line(1, kLe);
        for (const auto& m : marks) pixels->set(m[0], m[1], rgb(m[4], m[3], m[2]));
        state.settings.alarmMethod.store(c.method);
        frame();
        const std::size_t loopsBefore = platform.soundLoops().size();
        const std::size_t beepsBefore = platform.beeps().size();
        const std::size_t stopsBefore = platform.soundStops().size();
        worker = std::make_unique<RecordingWorker>(WorkerContext{platform, state, masks, panel});
        platform.enableWindow(window, false);
        AutomationRun run(platform);
        std::atomic<bool> ended{false};
        run.startWorker(1, [&] {
            worker->runFishingLoop(1, 9);
            ended = true;
        });
        platform.sleep(3000);
        EXPECT_TRUE(platform.isWindowEnabled(window)) << "enabled while the alarm sounds";
        EXPECT_EQ(platform.soundLoops().size() - loopsBefore, c.sound ? 1u : 0u);
        EXPECT_EQ(platform.beeps().size() > beepsBefore, c.speaker);
        state.settings.alarmMethod.store(AlarmMethod::SoundAndSpeaker);  // no effect until the next alarm
        // The user answers: the fishing panel shows again; the marks go.
        pixels->clear();
        icon->place(Point{570, 30});
        line(4, kOdd + std::string(kStrange));
        while (!ended) platform.sleep(100);
        EXPECT_EQ(platform.soundStops().size() - stopsBefore, 1u);
        EXPECT_FALSE(platform.isWindowEnabled(window)) << "disabled again";
        if (!c.speaker) {
            EXPECT_EQ(platform.beeps().size(), beepsBefore);
        }
        run.stop();
    }
}

TEST_F(LoopFixture, TheFlashingFishHelpGoesToTheLowerMemberColumnNeverTheOwn) {
    const auto flashing = [&](int px) {
        pixels->set(px, 270, rgb(8, 232, 208));
        pixels->set(px + 1, 275, rgb(240, 248, 240));
        pixels->set(px + 2, 272, rgb(8, 232, 208));
    };
    flashing(103);                           // the own column's portrait: never helped
    flashing(318);                           // column 3
    flashing(191);                           // column 2: the lower of the two members
    pixels->set(607, 65, rgb(8, 112, 144));  // toggle A shows its first state
    line(1, kLe);
    view->setLine(139, 4, kHook);  // column 2's round is over once the help is made
    frame();
    state.settings.flashFishHelp.store(1);
    worker->afterFirstStep = [&] { worker->toggleAState = 2; };
    // The help's own cast ends it; then line 4 starts a round that ends the worker.
    worker->onCast = [&](int n) {
        if (n == 3) line(4, kOdd + std::string(kStrange));
    };
    worker->runFishingLoop(1, 9);
    EXPECT_EQ(worker->seen(), (std::vector<std::string>{"prepare 9", "odd fish"}));
    std::vector<Point> clicks;
    for (const auto& e : host.game(window).journal())
        if (e.kind == sim::JournalEntry::Kind::Mouse && e.message == 0x201) clicks.push_back(e.cursor);
    ASSERT_EQ(clicks.size(), 7u) << "toggle A (it was in its second state), the help button, five on the portrait";
    EXPECT_LE(std::abs(clicks[0].x - 600), 1);
    EXPECT_LE(std::abs(clicks[0].y - 80), 6);
    EXPECT_LE(std::abs(clicks[1].x - 600), 1);
    EXPECT_LE(std::abs(clicks[1].y - 40), 8);
    for (int k = 2; k < 7; ++k) {
        EXPECT_LE(std::abs(clicks[static_cast<std::size_t>(k)].x - 190), 8);
        EXPECT_LE(std::abs(clicks[static_cast<std::size_t>(k)].y - 276), 8);
    }
    EXPECT_EQ(worker->columnX, 12) << "the own column is back";
    EXPECT_EQ(worker->toggleAState, 1) << "the panel is read back after the help's click on toggle A";
}

}  // namespace
}  // namespace fr
