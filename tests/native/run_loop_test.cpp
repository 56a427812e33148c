// The worker's run loop against the simulated game: the worker's place in its
// team, which round each first message and each line-4 message starts, the
// answers between rounds (a visitor, the gift's and the find's dialogs, the
// team's marks), the hourly regroup, the reward-box alarm's methods and waits,
// and the help with flashing fish. The round handlers and the team's
// operations are replaced by a recording worker, so each test sees what the
// loop decided.
#include "automation/run_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
#include "sim/world_layers.h"
#include "tests/support/driven_window.h"
#include "tests/support/find_row_cursor.h"
#include "tests/support/gbk.h"
#include "tests/support/input_lock_probe.h"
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
constexpr const char* kMeet = "\xD3\xF6";

constexpr std::uint32_t kLeftDown = 0x201, kLeftUp = 0x202, kMouseMove = 0x200;

// Records the loop's calls of the operations other work builds; a round ends
// the worker (0) unless told otherwise.
class RecordingWorker : public FishingWorker {
public:
    using FishingWorker::FishingWorker;
    std::vector<std::string> calls;
    std::function<void()> afterFirstStep;
    std::int32_t roundResult = 0;
    std::int32_t syncResult = 0;
    // What castIfOwnSpotIdle gives at its first call (at the first step).
    std::int32_t firstCastResult = 1;

    std::int32_t record(const std::string& what, std::int32_t result) {
        std::lock_guard<std::mutex> hold(mutex_);
        calls.push_back(what);
        stamps_.emplace_back(what, platform().tickCount());
        return result;
    }
    // The loop's steps with the fake time of each: the recorded calls, "cast"
    // (castIfOwnSpotIdle), "look" (a take of cell (1, 4) of the own column,
    // the view's first; "look at x" of the column at x), "line 1" (a take of
    // cell (1, 1)) and "dialog" (dismissResultDialog).
    void stamp(const std::string& what) {
        std::lock_guard<std::mutex> hold(mutex_);
        stamps_.emplace_back(what, platform().tickCount());
    }
    std::vector<std::pair<std::string, std::uint32_t>> stamps() {
        std::lock_guard<std::mutex> hold(mutex_);
        return stamps_;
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
    // Like the preparation, a regroup that goes on has found the panel and
    // the own column (the view's first here).
    std::int32_t syncTeam() override {
        viewTop = 22;
        columnX = 12;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            syncElapsedMs_.push_back(static_cast<std::int32_t>(platform().tickCount()) - regroupBaseTick);
        }
        return record("sync", syncResult);
    }
    // For each regroup: the ms since regroupBaseTick when it was called.
    std::vector<std::int32_t> elapsedAtSyncs() {
        std::lock_guard<std::mutex> hold(mutex_);
        return syncElapsedMs_;
    }
    // Cells the test declares to show a character: the red 鱼竿 message has
    // its two marks on glyph pixels of the game's font, which the simulator's
    // font need not have, so that message's cells are declared.
    std::map<std::pair<int, int>, MessageChar> declared;
    // Told of each look at another column's line 4 (the help's watch), with
    // its number from 1, once the look is taken.
    std::function<void(int)> onLookAway;
    CellMask captureLineCellMask(std::int32_t column, std::int32_t line) override {
        if (column == 1 && line == 4) stamp(columnX == 12 ? "look" : "look at " + std::to_string(columnX));
        if (column == 1 && line == 1) stamp("line 1");
        const auto it = declared.find({column, line});
        if (it != declared.end()) return context().masks.of(it->second);
        CellMask taken = FishingWorker::captureLineCellMask(column, line);
        if (column == 1 && line == 4 && columnX != 12 && onLookAway) onLookAway(++looksAway_);
        return taken;
    }
    // The first step casts once and then takes line 1; whatever a test shows
    // from its second cast on comes after the first step.
    std::function<void(int)> onCast;  // with the number of the cast, from 1
    std::int32_t castIfOwnSpotIdle() override {
        stamp("cast");
        ++casts_;
        if (casts_ == 2 && afterFirstStep) afterFirstStep();
        if (onCast) onCast(casts_);
        return casts_ == 1 ? firstCastResult : 1;
    }
    std::int32_t useItemFromBag() override { return record("bag", 1); }
    std::int32_t handleSuddenNpc(std::int32_t line) override { return record("npc " + std::to_string(line), 1); }
    std::int32_t dismissResultDialog() override {
        stamp("dialog");
        return 0;
    }
    std::int32_t roundAfterSeems() override { return record("seems", roundResult); }
    std::int32_t roundAfterRod() override { return record("rod", roundResult); }
    std::int32_t roundAfterHook() override { return record("hook", roundResult); }
    std::int32_t roundAfterStillWater() override { return record("still water", roundResult); }
    std::int32_t roundAfterFishBelow() override { return record("fish below", roundResult); }
    std::int32_t roundAfterStillWater2() override { return record("still water 2", roundResult); }
    std::int32_t roundAfterWaterSurface() override { return record("water surface", roundResult); }
    std::int32_t roundAfterOddFish() override { return record("odd fish", roundResult); }

private:
    std::mutex mutex_;  // guards calls, stamps_ and syncElapsedMs_
    std::vector<std::pair<std::string, std::uint32_t>> stamps_;
    std::vector<std::int32_t> syncElapsedMs_;
    int casts_ = 0;
    int looksAway_ = 0;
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
    sim::OptionDialogLayer* dialogs = nullptr;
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
        auto d = std::make_unique<sim::OptionDialogLayer>();
        dialogs = d.get();
        host.game(window).addLayer(std::move(d));
        state.cursorSignature.set({152, 240, 224, 176, 156, 88});
        test::addDrivenWindow(state, window, platform.dcOf(window));
        setTeam({"me", ""});
        worker = std::make_unique<RecordingWorker>(WorkerContext{platform, state, masks, panel});
    }
    // The team titles of the run, "me" standing for this window's title.
    void setTeam(const std::vector<std::string>& titles) {
        state.teamTitleList.clear();
        state.teamReadyFlags.clear();
        const std::string own = platform.windowTitle(window);
        for (const std::string& t : titles) {
            state.teamTitleList.appendWith([&](std::string& e) { e = t == "me" ? own : t; });
            state.teamReadyFlags.appendWith([](auto& e) { e.store(0); });
        }
    }
    void line(int l, const std::string& text) { view->setLine(12, l, text); }
    // Lets one frame pass, so what the layers were told shows.
    void frame() { platform.sleep(20); }
    // Runs the worker's loop on a thread of a run, on map; true when it ended
    // by itself within limitMs of fake time, else the run's stop ends it.
    bool runLoop(int map, std::uint32_t limitMs = 20000) {
        AutomationRun run(platform);
        std::atomic<bool> ended{false};
        RecordingWorker* w = worker.get();
        run.startWorker(1, [&, w] {
            w->runFishingLoop(1, map);
            ended = true;
        });
        for (std::uint32_t spent = 0; !ended && spent < limitMs; spent += 100) platform.sleep(100);
        run.stop();
        return ended;
    }
    // The window's mouse messages, as the game saw them.
    std::vector<sim::JournalEntry> mouseJournal() {
        std::vector<sim::JournalEntry> out;
        for (const auto& e : host.game(window).journal())
            if (e.kind == sim::JournalEntry::Kind::Mouse) out.push_back(e);
        return out;
    }
};

Point pointOf(std::uint32_t lParam) {
    return {static_cast<int>(lParam & 0xFFFF), static_cast<int>(lParam >> 16)};
}

TEST_F(LoopFixture, TheFirstMessageInLineOneStartsItsRound) {
    struct Case {
        std::string name;
        std::vector<std::string> lines;  // lines 1 and 2 of the own column
        bool dialog;                     // an option dialog is open
        int map;
        std::vector<std::string> calls;  // after the leader's preparation
        bool ends = true;                // else the first phase goes on until the stop
    } cases[] = {
        {"seems", {kGood + std::string(kImage)}, false, 9, {"seems"}},
        {"rod", {kFish + std::string(kRod)}, false, 9, {"rod"}},
        {"hook", {kFish + std::string(kHook)}, false, 9, {"hook"}},
        {"still water", {kWater, kStill}, false, 9, {"still water"}},
        {"still water 2", {kWater, kStill}, false, 5, {"still water 2"}},
        {"water surface", {kWater + std::string(kSurface)}, false, 9, {"water surface"}},
        {"odd fish", {kFish, kOdd}, false, 9, {"odd fish"}},
        {"fish below", {kFish, kBelow}, false, 9, {"fish below"}},
        // A visitor in line 1 with its dialog; then line 4's round ends the worker.
        {"visitor", {kMeet}, true, 9, {"npc 1", "odd fish"}},
        {"visitor without a dialog", {kMeet}, false, 9, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->clearLines();
        dialogs->close();
        frame();
        worker = std::make_unique<RecordingWorker>(WorkerContext{platform, state, masks, panel});
        // The message comes once the first step is over (line 1 blank then).
        worker->afterFirstStep = [&] {
            line(1, c.lines[0]);
            if (c.lines.size() > 1) line(2, c.lines[1]);
            line(4, kOdd + std::string(kStrange));
            if (c.dialog) dialogs->open({});
        };
        EXPECT_EQ(runLoop(c.map), c.ends);
        std::vector<std::string> calls{"prepare " + std::to_string(c.map)};
        calls.insert(calls.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(worker->seen(), calls);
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

// The waits of the loop, each from the step it follows to the step that ends
// it, in the game's own milliseconds, in three scenes:
// - a pass of the fishing loop that meets a visitor in line 4 with its dialog
//   open (step 4 and, the dialog still open, step 8 answer it) and the team's
//   marks at the right-hand place (step 5);
// - the first message's passes, line 1 blank until their second pass shows 水
//   alone, which begins no round;
// - the help with a flashing fish (step 7), the helped member's line showing a
//   message that does not end its round, then the dot, which does: the own
//   spot is looked at at once.
TEST_F(LoopFixture, EachWaitOfAPassIsTheGamesOwn) {
    enum Scene { kPass, kFirstMessage, kHelp, kScenes };
    struct Step {
        std::string name;
        int nth;
    };
    struct Case {
        const char* step;
        Scene scene;
        Step from, to;
        std::uint32_t ms;
    } cases[] = {
        {"3: line 4 read after the pass's cast", kPass, {"cast", 2}, {"look", 1}, 90},
        {"4: the visitor answered after line 4 is read", kPass, {"look", 1}, {"npc 4", 1}, 10},
        {"5: the right-hand marks regroup", kPass, {"npc 4", 1}, {"sync", 1}, 10},
        {"6: the result dialog looked for", kPass, {"sync", 1}, {"dialog", 1}, 10},
        {"6 and 8: the open dialog's line read", kPass, {"dialog", 1}, {"look", 2}, 10 + 10},
        {"1: the next pass's cast", kPass, {"npc 4", 2}, {"cast", 3}, 10},
        {"first message: the pass's cast after the first step read line 1",
         kFirstMessage,
         {"line 1", 1},
         {"cast", 2},
         10},
        {"first message: line 1 read after the pass's cast", kFirstMessage, {"cast", 2}, {"line 1", 2}, 100},
        {"first message: the next pass's cast after a line 1 that began nothing",
         kFirstMessage,
         {"line 1", 2},
         {"cast", 3},
         10},
        {"7: the helped member's line looked at again", kHelp, {"look at 139", 1}, {"look at 139", 2}, 100},
        {"7: the dot in that line ends the watch, the own spot's cast at once",
         kHelp,
         {"look at 139", 2},
         {"cast", 3},
         0},
    };
    std::array<std::vector<std::pair<std::string, std::uint32_t>>, kScenes> stamps;
    const auto nextScene = [&] {
        view->clearLines();
        pixels->clear();
        dialogs->close();
        frame();
        worker = std::make_unique<RecordingWorker>(WorkerContext{platform, state, masks, panel});
    };

    {
        SCOPED_TRACE("a pass");
        const std::array<std::array<int, 5>, 5> rightMarks{{{523, 47, 224, 252, 248},
                                                            {524, 47, 48, 120, 56},
                                                            {546, 51, 224, 252, 248},
                                                            {569, 47, 48, 120, 56},
                                                            {570, 47, 224, 252, 248}}};
        line(1, kLe);
        line(4, kMeet);
        for (const auto& p : rightMarks) pixels->set(p[0], p[1], rgb(p[4], p[3], p[2]));
        dialogs->open({});
        frame();
        worker->syncResult = 1;
        // The second pass starts a round that ends the worker.
        worker->onCast = [&](int n) {
            if (n == 3) line(4, kOdd + std::string(kStrange));
        };
        EXPECT_TRUE(runLoop(9));
        EXPECT_EQ(worker->seen(), (std::vector<std::string>{"prepare 9", "npc 4", "sync", "npc 4", "odd fish"}));
        stamps[kPass] = worker->stamps();
    }
    {
        SCOPED_TRACE("the first message");
        nextScene();
        // Line 1 stays blank at the first step and the first pass; 水 alone
        // ends the first phase, then line 4 starts a round that ends the worker.
        worker->onCast = [&](int n) {
            if (n != 3) return;
            line(1, kWater);
            line(4, kOdd + std::string(kStrange));
        };
        EXPECT_TRUE(runLoop(9));
        EXPECT_EQ(worker->seen(), (std::vector<std::string>{"prepare 9", "odd fish"}));
        stamps[kFirstMessage] = worker->stamps();
    }
    {
        SCOPED_TRACE("the help");
        nextScene();
        line(1, kLe);
        pixels->set(191, 270, rgb(8, 232, 208));  // column 2's fish flashes
        pixels->set(192, 275, rgb(240, 248, 240));
        pixels->set(193, 272, rgb(8, 232, 208));
        view->setLine(139, 4, kWater);  // its round goes on
        frame();
        state.settings.flashFishHelp.store(1);
        // Its fish gets away once the help watches it.
        worker->onLookAway = [&](int n) {
            if (n == 1) view->setDotLine(139, 4, testing::gbk("鱼儿溜走了"));
        };
        // The help's own cast ends it; then line 4 starts a round that ends the worker.
        worker->onCast = [&](int n) {
            if (n == 3) line(4, kOdd + std::string(kStrange));
        };
        EXPECT_TRUE(runLoop(9)) << "the help never ended";
        EXPECT_EQ(worker->seen(), (std::vector<std::string>{"prepare 9", "odd fish"}));
        stamps[kHelp] = worker->stamps();
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const auto at = [&](const Step& s) -> std::optional<std::uint32_t> {
            int seen = 0;
            for (const auto& [name, time] : stamps[c.scene])
                if (name == s.name && ++seen == s.nth) return time;
            return std::nullopt;
        };
        const std::optional<std::uint32_t> from = at(c.from), to = at(c.to);
        if (!from || !to) {
            ADD_FAILURE() << "a step never came";
            continue;
        }
        EXPECT_EQ(*to - *from, c.ms);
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

// The loop's own hour: a second before it, then the passes (150 ms each when
// nothing is found) until the first one past it.
TEST_F(LoopFixture, TheHourlyRegroupComesOnTheFirstPassPastTheHour) {
    line(1, kLe);
    frame();
    worker->afterFirstStep = [&] {
        // Made at the first pass, before its check of the hour.
        worker->regroupBaseTick = static_cast<std::int32_t>(platform.tickCount() - (3600000 - 1000));
    };
    EXPECT_TRUE(runLoop(9));
    EXPECT_EQ(worker->seen(), (std::vector<std::string>{"prepare 9", "sync"}));
    const std::vector<std::int32_t> elapsed = worker->elapsedAtSyncs();
    ASSERT_EQ(elapsed.size(), 1u);
    EXPECT_GT(elapsed[0], 3600000) << "not before the hour is over";
    EXPECT_LE(elapsed[0], 3600000 + 150) << "on the first pass past it";
}

// The alarm's round: wait 100 ms, look for the panel, wait 100 ms, the speaker
// (555 Hz for 200 ms, which the beep takes), wait 200 ms, look again, wait
// 200 ms. So with the speaker the panel is looked for 100 and 600 ms into
// each 800 ms, without it 100 and 400 ms into each 600 ms.
TEST_F(LoopFixture, TheRewardBoxAlarmFollowsTheMethodReadAtItsStartAndKeepsItsWaits) {
    struct Case {
        AlarmMethod method;
        bool sound, speaker;
        std::uint32_t round;
        std::vector<std::uint32_t> looks;  // into each round
    } cases[] = {
        {AlarmMethod::SoundAndSpeaker, true, true, 800, {100, 600}},
        {AlarmMethod::SoundOnly, true, false, 600, {100, 400}},
        {AlarmMethod::SpeakerOnly, false, true, 800, {100, 600}},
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
        platform.sleep(170);  // not on one of the alarm's looks
        const std::uint32_t answered = platform.tickCount();
        pixels->clear();
        icon->place(Point{570, 30});
        line(4, kOdd + std::string(kStrange));
        while (!ended) platform.sleep(100);
        run.stop();
        EXPECT_FALSE(platform.isWindowEnabled(window)) << "disabled again";

        const std::vector<FakeBeep> all = platform.beeps();
        const std::vector<FakeBeep> beeps(all.begin() + static_cast<std::ptrdiff_t>(beepsBefore), all.end());
        if (!c.speaker) {
            EXPECT_TRUE(beeps.empty());
        }
        // The alarm's start: its sound, or without one its first beep's 200 ms.
        ASSERT_TRUE(c.sound || !beeps.empty());
        const std::uint32_t start = c.sound ? platform.soundLoops()[loopsBefore].at : beeps[0].at - 200;
        for (std::size_t k = 0; k < beeps.size(); ++k) {
            EXPECT_EQ(beeps[k].frequency, 555) << k;
            EXPECT_EQ(beeps[k].durationMs, 200) << k;
            EXPECT_EQ(beeps[k].at - start, 200 + 800 * k) << k;
        }
        ASSERT_EQ(platform.soundStops().size() - stopsBefore, 1u);
        const std::uint32_t stop = platform.soundStops()[stopsBefore];
        EXPECT_GT(stop, answered);
        EXPECT_LE(stop - answered, 500u + 20u) << "found at the next look";
        EXPECT_NE(std::count(c.looks.begin(), c.looks.end(), (stop - start) % c.round), 0)
            << "stopped " << (stop - start) % c.round << " ms into a round";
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
    // After the fifth click on the portrait (it returns 120 ms after its
    // release) and its 500 ms: the move to (0, 0), the next mouse message;
    // 500 ms later the helped member's line is watched.
    const std::vector<sim::JournalEntry> mouse = mouseJournal();
    std::size_t ups = 0, fifth = 0;
    for (std::size_t k = 0; k < mouse.size(); ++k)
        if (mouse[k].message == kLeftUp && ++ups == 7) fifth = k;
    ASSERT_EQ(ups, 7u);
    ASSERT_LT(fifth + 1, mouse.size()) << "no message after the portrait's clicks";
    const sim::JournalEntry& move = mouse[fifth + 1];
    EXPECT_EQ(move.message, kMouseMove);
    EXPECT_EQ(pointOf(move.lParam), (Point{0, 0}));
    EXPECT_EQ(move.time - mouse[fifth].time, 120u + 500u);
    std::optional<std::uint32_t> watched;
    for (const auto& [name, time] : worker->stamps())
        if (name == "look at 139" && !watched) watched = time;
    ASSERT_TRUE(watched.has_value()) << "column 2's line was never watched";
    EXPECT_EQ(*watched - move.time, 500u);
    EXPECT_EQ(worker->columnX, 12) << "the own column is back";
    EXPECT_EQ(worker->toggleAState, 1) << "the panel is read back after the help's click on toggle A";
}

// Its place in the team: the first entry with its title; a leader is first or
// follows an empty title, a member's leader is the entry after the nearest
// empty title above it.
TEST_F(LoopFixture, TheTeamTitlesGiveTheWorkerItsPlaceAndItsLeader) {
    struct Case {
        const char* name;
        std::vector<std::string> titles;  // "me": this window's
        std::vector<std::string> calls;
        std::int32_t teamIndex, leaderIndex;
    } cases[] = {
        {"the first title leads", {"me", "b", ""}, {"prepare 9", "odd fish"}, 1, 1},
        {"a member of the first team", {"a", "b", "me", ""}, {"sync", "odd fish"}, 3, 1},
        {"a member of the second team", {"a", "", "b", "c", "me", ""}, {"sync", "odd fish"}, 5, 3},
        {"after an empty title: a leader", {"a", "", "me", "b", ""}, {"prepare 9", "odd fish"}, 3, 3},
        {"a title listed twice takes its first place", {"a", "me", "", "me", ""}, {"sync", "odd fish"}, 2, 1},
        {"a title not listed ends the worker at once", {"a", "b", ""}, {}, 0, 0},
    };
    line(1, kLe);
    line(4, kOdd + std::string(kStrange));
    frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setTeam(c.titles);
        worker = std::make_unique<RecordingWorker>(WorkerContext{platform, state, masks, panel});
        worker->syncResult = 1;
        EXPECT_TRUE(runLoop(9));
        EXPECT_EQ(worker->seen(), c.calls);
        if (!c.calls.empty()) {
            EXPECT_EQ(worker->teamIndex, c.teamIndex);
            EXPECT_EQ(worker->leaderIndex, c.leaderIndex);
        }
    }
}

TEST_F(LoopFixture, TheBagItemIsUsedOnlyWhenTheFirstStepCouldNotCast) {
    struct Case {
        std::int32_t cast;
        std::vector<std::string> calls;
    } cases[] = {
        {0, {"prepare 9", "bag", "odd fish"}},
        {1, {"prepare 9", "odd fish"}},
    };
    line(1, kLe);
    line(4, kOdd + std::string(kStrange));
    frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cast);
        worker = std::make_unique<RecordingWorker>(WorkerContext{platform, state, masks, panel});
        worker->firstCastResult = c.cast;
        EXPECT_TRUE(runLoop(9));
        EXPECT_EQ(worker->seen(), c.calls);
    }
}

// Step 5 and step 8 of a pass: the team's marks at the right-hand place, or
// at the usual place with the regroup marker, or the regroup marker alone
// with no dialog open, call the regroup (which ends this worker). A loop that
// misses it goes on until line 4 starts a round.
TEST_F(LoopFixture, TheTeamsMarksAndTheRegroupMarkerCallTheRegroup) {
    using Pixels = std::vector<std::array<int, 5>>;  // x, y, blue, green, red
    const Pixels marks{{366, 45, 224, 252, 248},
                       {367, 45, 48, 120, 56},
                       {390, 49, 224, 252, 248},
                       {412, 45, 48, 120, 56},
                       {413, 45, 224, 252, 248}};
    const Pixels rightMarks{{523, 47, 224, 252, 248},
                            {524, 47, 48, 120, 56},
                            {546, 51, 224, 252, 248},
                            {569, 47, 48, 120, 56},
                            {570, 47, 224, 252, 248}};
    const Pixels marker{
        {420, 36, 200, 236, 240}, {421, 36, 72, 108, 32}, {454, 36, 72, 108, 40}, {455, 36, 200, 236, 240}};
    struct Case {
        const char* name;
        std::vector<const Pixels*> shown;
        bool dialog;
        std::string call;
    } cases[] = {
        {"the marks at the right-hand place", {&rightMarks}, false, "sync"},
        {"the marks with the regroup marker", {&marks, &marker}, false, "sync"},
        {"the regroup marker alone", {&marker}, false, "sync"},
        {"the regroup marker under an open dialog", {&marker}, true, "odd fish"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->clearLines();
        pixels->clear();
        dialogs->close();
        line(1, kLe);
        for (const Pixels* group : c.shown)
            for (const auto& p : *group) pixels->set(p[0], p[1], rgb(p[4], p[3], p[2]));
        if (c.dialog) dialogs->open({});
        frame();
        worker = std::make_unique<RecordingWorker>(WorkerContext{platform, state, masks, panel});
        worker->onCast = [&](int n) {
            if (n == 4) line(4, kOdd + std::string(kStrange));
        };
        EXPECT_TRUE(runLoop(9));
        EXPECT_EQ(worker->seen(), (std::vector<std::string>{"prepare 9", c.call}));
    }
}

// Between rounds: 得 in line 4 with a dialog open is answered by a mouse move
// to (300, 300) and, 100 ms later, a click there; 发现 with a dialog open by a
// click steered into the answer row, (146, 278) +- (70, 4). Both are locked
// clicks: the window in front and the input lock held from press to release.
TEST_F(LoopFixture, TheGiftAndTheFindAreAnsweredWithLockedClicks) {
    const std::string gift = testing::gbk("得到一包鱼饵");
    const std::string find = testing::gbk("发现一只宝箱");
    struct Case {
        const char* name;
        std::string line4;
        bool dialog;
        bool clicked;
        std::optional<Point> movedTo;     // the move message before the click
        int x, y, halfWidth, halfHeight;  // where the click lands
    } cases[] = {
        {"得 with its notice", gift, true, true, Point{300, 300}, 300, 300, 0, 0},
        {"发现 with its dialog", find, true, true, std::nullopt, 146, 278, 70, 4},
        {"得 without a dialog", gift, false, false, std::nullopt, 0, 0, 0, 0},
        {"发现 without a dialog", find, false, false, std::nullopt, 0, 0, 0, 0},
    };
    const WindowHandle other = platform.addWindow(Point{1000, 700}, Size{100, 100});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->clearLines();
        dialogs->close();
        line(1, kLe);
        line(4, c.line4);
        if (c.dialog) dialogs->open({.options = 0});
        frame();
        platform.setForegroundWindow(other);
        const std::size_t before = mouseJournal().size();
        worker = std::make_unique<RecordingWorker>(WorkerContext{platform, state, masks, panel});
        worker->onCast = [&](int n) {
            if (n == 4) line(4, kOdd + std::string(kStrange));
        };
        std::vector<test::InputLockProbe::Seen> buttons;
        {
            test::InputLockProbe probe(platform, window, state.inputLock);
            EXPECT_TRUE(runLoop(9));
            buttons = probe.buttons();
        }
        EXPECT_EQ(worker->seen(), (std::vector<std::string>{"prepare 9", "odd fish"}));
        const std::vector<sim::JournalEntry> all = mouseJournal();
        const std::vector<sim::JournalEntry> seen(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        std::vector<sim::JournalEntry> downs;
        for (const auto& e : seen)
            if (e.message == kLeftDown) downs.push_back(e);
        if (!c.clicked) {
            EXPECT_TRUE(downs.empty());
            EXPECT_TRUE(buttons.empty());
            continue;
        }
        EXPECT_FALSE(dialogs->shown()) << "the click reached the dialog";
        ASSERT_EQ(downs.size(), 1u);
        const sim::JournalEntry& down = downs[0];
        EXPECT_LE(std::abs(down.cursor.x - c.x), c.halfWidth);
        EXPECT_LE(std::abs(down.cursor.y - c.y), c.halfHeight);
        EXPECT_TRUE(down.foreground);
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_EQ(buttons[0].message, kLeftDown);
        EXPECT_EQ(buttons[1].message, kLeftUp);
        EXPECT_TRUE(buttons[0].lockHeld && buttons[1].lockHeld);
        const auto downAt =
            std::find_if(seen.begin(), seen.end(), [](const auto& e) { return e.message == kLeftDown; });
        const auto up = std::find_if(downAt, seen.end(), [](const auto& e) { return e.message == kLeftUp; });
        ASSERT_NE(up, seen.end());
        EXPECT_EQ(up->time - down.time, 100u) << "a locked click holds its button 100 ms";
        if (c.movedTo) {
            const auto move = std::find_if(std::make_reverse_iterator(downAt), seen.rend(),
                                           [](const auto& e) { return e.message == kMouseMove; });
            ASSERT_NE(move, seen.rend());
            EXPECT_EQ(pointOf(move->lParam), *c.movedTo);
            EXPECT_EQ(down.time - move->time, 100u);
        }
    }
}

// Step 8's 发现 is answered in the row (146, 278) +- (70, 4), its edges
// included: with the game's cursor shown at a corner of the row the click
// goes there at once; shown one or two pixels beyond an edge, the cursor is
// steered into the row first.
TEST_F(LoopFixture, TheFindsClickLandsInItsRowWithTheCursorAtItsCorners) {
    for (const test::FindRowCursorCase& c : test::kFindRowCursorCases) {
        SCOPED_TRACE(std::to_string(c.offset.x) + "," + std::to_string(c.offset.y));
        view->clearLines();
        dialogs->close();
        line(1, kLe);
        line(4, testing::gbk("发现一只宝箱"));
        dialogs->open({.options = 0});
        host.game(window).setCursorOffset(c.offset);
        frame();
        const std::size_t before = mouseJournal().size();
        worker = std::make_unique<RecordingWorker>(WorkerContext{platform, state, masks, panel});
        worker->onCast = [&](int n) {
            if (n == 4) line(4, kOdd + std::string(kStrange));
        };
        EXPECT_TRUE(runLoop(9));
        const std::vector<sim::JournalEntry> all = mouseJournal();
        std::vector<Point> downs;
        for (std::size_t k = before; k < all.size(); ++k)
            if (all[k].message == kLeftDown) downs.push_back(all[k].cursor);
        ASSERT_EQ(downs.size(), 1u);
        EXPECT_LE(std::abs(downs[0].x - 146), 70);
        EXPECT_LE(std::abs(downs[0].y - 278), 4);
        if (c.atOnce) {
            EXPECT_EQ(downs[0], (Point{146 + c.offset.x, 278 + c.offset.y}));
        }
    }
}

}  // namespace
}  // namespace fr
