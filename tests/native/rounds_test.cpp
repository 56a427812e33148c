// The fishing rounds: which message each handler answers with which presses,
// the rod mark, fast reeling, the exits, and finishRound's wait and watch,
// with the messages drawn by the simulated game and read through the masks.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "game/input.h"
#include "game/recognition_texts.h"
#include "platform/fake/fake_draw_panel.h"
#include "shell/process_state.h"
#include "sim/fake_game_host.h"
#include "sim/fishing_layers.h"
#include "sim/recognition_layers.h"
#include "tests/support/bounded_worker.h"
#include "tests/support/driven_window.h"
#include "tests/support/find_row_cursor.h"
#include "tests/support/input_lock_probe.h"
#include "tests/support/pixels_layer.h"
#include "tests/support/within_game_time.h"

namespace fr {
namespace {

using MC = MessageChar;

constexpr std::array<std::uint8_t, 6> kSignature{152, 240, 224, 176, 156, 88};
constexpr std::uint32_t kLeftDown = 0x201, kLeftUp = 0x202;
constexpr int kColumnX = 12;
constexpr int kViewTop = 22;
constexpr int kPanelTop = 22;
const char* const kFiller = "\xD2\xBB";  // 一, a character none of the rounds looks for

// A message line: the characters at their columns, filler in between.
std::string line(std::initializer_list<std::pair<int, MC>> cells) {
    std::map<int, MC> at(cells.begin(), cells.end());
    std::string gbk;
    for (int c = 1; !at.empty() && c <= at.rbegin()->first; ++c) {
        const auto it = at.find(c);
        gbk += it == at.end() ? kFiller : texts::kMessageChars[static_cast<int>(it->second)];
    }
    return gbk;
}

// What the game shows at one pass of a round.
struct Screen {
    std::string line4 = {};
    std::string line3 = {};
    bool dot = false;
    bool red = false;  // the two red marks of a red 鱼竿
    bool regroupMarker = false;
    bool leaderCalls = false;
    bool resultDialog = false;
};

using test::PixelsLayer;

// A worker that logs what the rounds ask of it. With recordOnly its panel
// actions only keep the belief and the count; otherwise they act on the
// simulated panel. Each capture of cell (1, 4) starts a pass, and the pass's
// screen of the script is shown first (the last one stays).
class ScriptedWorker : public FishingWorker {
public:
    ScriptedWorker(const WorkerContext& context, std::function<void(const Screen&)> show)
        : FishingWorker(context), show_(std::move(show)) {}

    bool recordOnly = true;
    bool fakeFinish = true;
    std::int32_t syncResult = 0;
    std::vector<Screen> screens;
    std::size_t passes = 0;
    std::vector<std::string> log;
    // The round's steps with the fake time of each: "look" when a pass's wait
    // is over and it takes cell (1, 4), "seen" once that pass's screen shows
    // (showing it takes a frame), the presses and hovers, the casts,
    // "dismiss" when the result dialog is looked for, "finish" at the
    // hand-over to finishRound.
    std::vector<std::pair<std::string, std::uint32_t>> stamps;
    void stamp(const std::string& what) { stamps.emplace_back(what, platform().tickCount()); }

    void pressActionButton(PanelStateType type) override {
        stamp("press " + std::to_string(type));
        log.push_back("press " + std::to_string(type));
        if (!recordOnly) return FishingWorker::pressActionButton(type);
        (type <= 2 ? toggleAState : type <= 4 ? toggleBState : selectorState) = static_cast<std::uint8_t>(type);
        counter().fetch_add(1);
    }
    void hoverActionButton(PanelStateType type) override {
        stamp("hover " + std::to_string(type));
        log.push_back("hover " + std::to_string(type));
        if (!recordOnly) return FishingWorker::hoverActionButton(type);
        counter().fetch_add(1);
    }
    void castRod() override {
        stamp("cast");
        log.push_back("cast");
        if (!recordOnly) FishingWorker::castRod();
    }
    std::int32_t syncTeam() override {
        log.push_back("sync");
        return syncResult;
    }
    std::int32_t finishRound() override {
        stamp("finish");
        if (!fakeFinish) return FishingWorker::finishRound();
        log.push_back("finish");
        return 1;
    }
    std::int32_t dismissResultDialog() override {
        stamp("dismiss");
        const std::int32_t dismissed = FishingWorker::dismissResultDialog();
        if (dismissed == 1) log.push_back("dialog");
        return dismissed;
    }
    CellMask captureLineCellMask(std::int32_t column, std::int32_t line) override {
        if (column == 1 && line == 4) {
            stamp("look");
            if (passes < screens.size()) show_(screens[passes]);
            ++passes;
            stamp("seen");
        }
        // The simulator's font need not have ink where the game's red 鱼竿
        // has its two marks, so a red screen shows the marks alone and the
        // message is read as 鱼竿.
        const Screen* now = passes == 0 || screens.empty() ? nullptr : &screens[std::min(passes, screens.size()) - 1];
        if (now != nullptr && now->red && line == 4 && (column == 1 || column == 2))
            return context().masks.of(column == 1 ? MessageChar::Fish : MessageChar::Rod);
        return FishingWorker::captureLineCellMask(column, line);
    }

    std::atomic<std::int32_t>& counter() { return context().state.actionDoneCounters.at(1); }

private:
    std::function<void(const Screen&)> show_;
};

struct RoundsFixture : ::testing::Test {
    FakePlatform platform{Size{1920, 1080}};
    sim::FakeGameHost host{platform};
    WindowHandle window = host.addGame(Point{0, 0}, "s", "n");
    DeviceContext dc = platform.dcOf(window);
    sim::GameClient& game = host.game(window);
    ProcessState state;
    FakeDrawPanel gamePanel;     // the game's own font, for the simulator
    FakeDrawPanel programPanel;  // the program's drawing panel
    MessageMasks masks = buildMessageMasks(programPanel);
    sim::FishingViewLayer* view = nullptr;
    sim::FishingPanelLayer* fishingPanel = nullptr;
    PixelsLayer* pixels = nullptr;

    RoundsFixture() {
        auto v = std::make_unique<sim::FishingViewLayer>(gamePanel, kViewTop);
        auto f = std::make_unique<sim::FishingPanelLayer>(kPanelTop);
        auto p = std::make_unique<PixelsLayer>();
        view = v.get();
        fishingPanel = f.get();
        pixels = p.get();
        game.addLayer(std::move(v));
        game.addLayer(std::move(f));
        game.addLayer(std::move(p));
        state.cursorSignature.set(kSignature);
        test::addDrivenWindow(state, window, dc);
        state.teamReadyFlags.appendWith([](auto& e) { e.store(0); });
    }

    void px(int x, int y, int blue, int green, int red) { pixels->set(x, y, rgb(red, green, blue)); }

    void show(const Screen& s) {
        view->setLine(kColumnX, 4, s.line4);
        view->setLine(kColumnX, 3, s.line3);
        pixels->clear();
        if (s.dot) px(kColumnX + 1, kViewTop + 391 + 9, 0, 0, 0);
        if (s.red) {
            px(kColumnX + 3, kViewTop + 391, 0, 0, 248);
            px(kColumnX + 14, kViewTop + 391, 0, 0, 248);
        }
        if (s.regroupMarker) {
            px(420, 36, 200, 236, 240);
            px(421, 36, 72, 108, 32);
            px(454, 36, 72, 108, 40);
            px(455, 36, 200, 236, 240);
        }
        if (s.resultDialog)
            for (int x : {222, 290, 385, 415}) px(x, 111, 64, 32, 8);
        state.teamReadyFlags.at(1).store(s.leaderCalls ? 1 : 0);
        platform.sleep(20);  // one frame shows it
    }

    std::unique_ptr<ScriptedWorker> worker() {
        auto w = std::make_unique<ScriptedWorker>(WorkerContext{platform, state, masks, programPanel},
                                                  [this](const Screen& s) { show(s); });
        w->gameWindow = window;
        w->gameDc = dc;
        w->workerIndex = 1;
        w->leaderIndex = 1;
        w->columnX = kColumnX;
        w->viewTop = kViewTop;
        w->panelTop = kPanelTop;
        w->toggleAState = 1;
        w->toggleBState = 3;
        w->selectorState = 5;
        return w;
    }

    std::vector<Point> clicks() const {
        std::vector<Point> out;
        for (const auto& e : game.journal())
            if (e.kind == sim::JournalEntry::Kind::Mouse && e.message == kLeftDown) out.push_back(e.cursor);
        return out;
    }

    // Plays a round to its end, or fails: a round that misreads a message
    // waits in its phase for one that has come already, for ever, so it is
    // stopped once the game has gone on for far longer than any script takes.
    // Nothing when it was stopped.
    template <typename Round>
    std::optional<std::int32_t> play(Round&& round) {
        std::int32_t result = 0;
        if (!test::finishesWithin(platform, kRoundLimitMs, [&] { result = round(); })) {
            ADD_FAILURE() << "the round was still waiting for a message " << kRoundLimitMs << " ms later";
            return std::nullopt;
        }
        return result;
    }
    static constexpr std::uint32_t kRoundLimitMs = 10000;
};

using Handler = std::int32_t (FishingWorker::*)();

Screen l4(std::initializer_list<std::pair<int, MC>> cells) {
    return Screen{.line4 = line(cells)};
}
Screen l43(std::initializer_list<std::pair<int, MC>> four, std::initializer_list<std::pair<int, MC>> three) {
    return Screen{.line4 = line(four), .line3 = line(three)};
}

const Screen kFishRod = l4({{1, MC::Fish}, {2, MC::Rod}});
const Screen kFishFloat = l4({{1, MC::Fish}, {2, MC::Float}});
const Screen kWaterSurface = l4({{1, MC::Water}, {2, MC::Surface}});
const Screen kShenMe = l4({{1, MC::Shen}, {2, MC::Me}});
const Screen kBelowFloat = l43({{1, MC::Below}}, {{2, MC::Float}});

TEST_F(RoundsFixture, TheMasksSeeTheScriptedLines) {
    // The tests below rest on this: what show() draws is what the rounds read.
    auto w = worker();
    show(l43({{1, MC::Fish}, {6, MC::Move}}, {{5, MC::Sink}}));
    EXPECT_TRUE(cellMasksEqual(w->FishingWorker::captureLineCellMask(1, 4), masks.of(MC::Fish)));
    EXPECT_TRUE(cellMasksEqual(w->FishingWorker::captureLineCellMask(6, 4), masks.of(MC::Move)));
    EXPECT_TRUE(cellMasksEqual(w->FishingWorker::captureLineCellMask(5, 3), masks.of(MC::Sink)));
    EXPECT_FALSE(cellMasksEqual(w->FishingWorker::captureLineCellMask(2, 4), masks.of(MC::Rod)));
    show(Screen{.dot = true});
    EXPECT_TRUE(cellMasksEqual(w->FishingWorker::captureLineCellMask(1, 4), masks.dot));
    show(Screen{.red = true});
    EXPECT_TRUE(redRodMarksShown(platform, dc, kColumnX, kViewTop));
}

TEST_F(RoundsFixture, EachPhraseIsAnsweredWithItsPresses) {
    struct Case {
        const char* name;
        Handler handler;
        std::vector<Screen> screens;  // one per pass
        std::vector<std::string> log;
    } cases[] = {
        {"seems: 什么, then 鱼漂",
         &FishingWorker::roundAfterSeems,
         {kShenMe, kFishFloat},
         {"press 1", "press 3", "press 6", "finish"}},
        {"seems: 鱼竿 marks the rod, the same 鱼竿 is ignored, then 鱼漂",
         &FishingWorker::roundAfterSeems,
         {kFishRod, kFishRod, kFishFloat},
         {"press 1", "press 4", "press 6", "finish"}},
        {"seems: 水面 in phase 2",
         &FishingWorker::roundAfterSeems,
         {kShenMe, kWaterSurface},
         {"press 1", "press 3", "press 5", "finish"}},
        {"seems: 什么 leaves the rod mark clear, so 鱼竿 ends phase 2",
         &FishingWorker::roundAfterSeems,
         {kShenMe, kFishRod},
         {"press 1", "press 3", "press 5", "finish"}},
        {"rod: 水面, then 鱼 ... 下",
         &FishingWorker::roundAfterRod,
         {kWaterSurface, l4({{1, MC::Fish}, {5, MC::Below}})},
         {"press 2", "press 3", "press 6", "finish"}},
        {"rod: 下 over 漂, then 鱼漂",
         &FishingWorker::roundAfterRod,
         {kBelowFloat, kFishFloat},
         {"press 2", "press 4", "press 7", "finish"}},
        {"rod: 水面, then 鱼 . 弯",
         &FishingWorker::roundAfterRod,
         {kWaterSurface, l4({{1, MC::Fish}, {3, MC::Bend}})},
         {"press 2", "press 3", "press 7", "finish"}},
        {"hook: 鱼 ... 下",
         &FishingWorker::roundAfterHook,
         {l4({{1, MC::Fish}, {5, MC::Below}})},
         {"press 2", "press 4", "press 7", "finish"}},
        {"hook: 下 over 漂",
         &FishingWorker::roundAfterHook,
         {kBelowFloat},
         {"press 2", "press 4", "press 6", "finish"}},
        {"still water: 鱼 .... 了",
         &FishingWorker::roundAfterStillWater,
         {l4({{1, MC::Fish}, {6, MC::Le}})},
         {"press 4", "press 5", "press 2", "finish"}},
        {"still water: 鱼竿",
         &FishingWorker::roundAfterStillWater,
         {kFishRod},
         {"press 4", "press 5", "press 1", "finish"}},
        // Phase 1 of fish below always sets toggle B, so its 鱼漂 answer follows from it.
        {"fish below: 鱼竿 (toggle B 3), then 鱼漂",
         &FishingWorker::roundAfterFishBelow,
         {kFishRod, kFishFloat},
         {"press 1", "press 3", "press 6", "finish"}},
        {"fish below: 下 over .... 沉 (toggle B 4), then 鱼漂",
         &FishingWorker::roundAfterFishBelow,
         {l43({{1, MC::Below}}, {{5, MC::Sink}}), kFishFloat},
         {"press 1", "press 4", "press 5", "finish"}},
        {"fish below: without the rod mark 鱼竿 ends phase 2",
         &FishingWorker::roundAfterFishBelow,
         {l43({{1, MC::Below}}, {{5, MC::Sink}}), kFishRod},
         {"press 1", "press 4", "press 6", "finish"}},
        {"fish below: the same 鱼竿 is ignored, 鱼竿 .... 动 is answered even with the rod mark",
         &FishingWorker::roundAfterFishBelow,
         {kFishRod, kFishRod, l4({{1, MC::Fish}, {2, MC::Rod}, {6, MC::Move}})},
         {"press 1", "press 3", "press 5", "finish"}},
        {"still water 2: 好象, 鱼竿, then 鱼漂 after 鱼竿",
         &FishingWorker::roundAfterStillWater2,
         {l4({{1, MC::Good}, {2, MC::Image}}), kFishRod, kFishFloat},
         {"press 3", "press 2", "press 6", "finish"}},
        {"still water 2: 水面, 什么, then 鱼漂 after 什么",
         &FishingWorker::roundAfterStillWater2,
         {kWaterSurface, kShenMe, kFishFloat},
         {"press 5", "press 4", "press 2", "finish"}},
        {"still water 2: 了 over 鱼 after 什么 (two actions only)",
         &FishingWorker::roundAfterStillWater2,
         {kWaterSurface, kShenMe, l43({{1, MC::Le}}, {{1, MC::Fish}})},
         {"press 5", "press 7", "finish"}},
        {"still water 2: the same 鱼竿 is ignored in phase 3, then 水面",
         &FishingWorker::roundAfterStillWater2,
         {kWaterSurface, kFishRod, kFishRod, kWaterSurface},
         {"press 5", "press 2", "press 6", "press 1", "finish"}},
        {"still water 2: 鱼竿 in phase 3 only without the rod mark",
         &FishingWorker::roundAfterStillWater2,
         {kWaterSurface, kShenMe, kFishRod},
         {"press 5", "press 3", "press 1", "finish"}},
        {"water surface: 鱼竿 .... 动",
         &FishingWorker::roundAfterWaterSurface,
         {l4({{1, MC::Fish}, {2, MC::Rod}, {6, MC::Move}})},
         {"press 2", "press 4", "press 7", "finish"}},
        {"water surface: 鱼竿弯",
         &FishingWorker::roundAfterWaterSurface,
         {l4({{1, MC::Fish}, {2, MC::Rod}, {3, MC::Bend}})},
         {"press 2", "press 4", "press 6", "finish"}},
        {"odd fish: 下 over 漂, the unchanged line waits, then 水 . 溅",
         &FishingWorker::roundAfterOddFish,
         {kBelowFloat, kBelowFloat, kBelowFloat, l4({{1, MC::Water}, {3, MC::Splash}})},
         {"press 3", "press 5", "press 2", "finish"}},
        {"odd fish: 了 over 钩, then a new 下 over 漂",
         &FishingWorker::roundAfterOddFish,
         {l43({{1, MC::Le}}, {{2, MC::Hook}}), kWaterSurface, kBelowFloat},
         {"press 3", "press 7", "press 1", "finish"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = worker();
        w->screens = c.screens;
        EXPECT_EQ(play([&] { return ((*w).*c.handler)(); }), std::optional(1));
        EXPECT_EQ(w->log, c.log);
    }
}

TEST_F(RoundsFixture, OddFishTakesNoOutcomeFromTheLineThatEndedItsFirstPhase) {
    // 下 over 漂 answers phase 1 and is itself an outcome of phase 2; while it
    // stays, the dot that follows ends the round, not the old line.
    auto w = worker();
    w->screens = {kBelowFloat, kBelowFloat, kBelowFloat, Screen{.dot = true}};
    EXPECT_EQ(play([&] { return w->roundAfterOddFish(); }), std::optional(1));
    EXPECT_EQ(w->log, (std::vector<std::string>{"press 3", "press 5", "press 2", "cast"}));
    EXPECT_EQ(w->passes, 4u);
}

TEST_F(RoundsFixture, ThePhaseExitsEndTheRound) {
    const Screen firstCellOnly = l4({{1, MC::Shen}});  // 什 without 么
    struct Case {
        const char* name;
        std::vector<Screen> screens;
        std::int32_t syncResult;
        std::vector<std::string> log;
        std::int32_t result;
        std::size_t passes;
    } cases[] = {
        {"the dot casts", {Screen{.dot = true}}, 0, {"press 1", "cast"}, 1, 1},
        {"钩 casts", {l4({{1, MC::Hook}})}, 0, {"press 1", "cast"}, 1, 1},
        {"a half phrase, then the regroup marker in the same pass",
         {Screen{.line4 = firstCellOnly.line4, .regroupMarker = true}},
         0,
         {"press 1", "sync"},
         0,
         1},
        {"the leader calls", {firstCellOnly, Screen{.leaderCalls = true}}, 1, {"press 1", "sync"}, 1, 2},
        {"the result dialog", {Screen{.resultDialog = true}}, 0, {"press 1", "cast", "dialog"}, 1, 1},
        {"a phrase that holds makes no exit test in its pass",
         {Screen{.line4 = kShenMe.line4, .regroupMarker = true}},
         0,
         {"press 1", "press 3", "sync"},
         0,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = worker();
        w->screens = c.screens;
        w->syncResult = c.syncResult;
        EXPECT_EQ(play([&] { return w->roundAfterSeems(); }), std::optional(c.result));
        EXPECT_EQ(w->log, c.log);
        EXPECT_EQ(w->passes, c.passes);
    }
}

TEST_F(RoundsFixture, FastReelingAddsItsPressesAndHovers) {
    struct Case {
        const char* name;
        Handler handler;
        std::uint8_t selector;
        std::vector<Screen> screens;
        std::vector<std::string> log;
        std::int32_t counted;
    } cases[] = {
        {"seems with the selector at 7: the selector is at 5 before phase 2",
         &FishingWorker::roundAfterSeems,
         7,
         {kShenMe, kFishFloat},
         {"press 1", "press 5", "press 3", "hover 6", "press 6", "finish"},
         4},
        {"seems with the selector at 6",
         &FishingWorker::roundAfterSeems,
         6,
         {kShenMe, kFishFloat},
         {"press 1", "press 3", "hover 5", "press 6", "finish"},
         4},
        {"rod with the selector at 5",
         &FishingWorker::roundAfterRod,
         5,
         {kWaterSurface, kFishFloat},
         {"press 2", "press 6", "press 3", "hover 7", "press 7", "finish"},
         4},
        {"hook with the selector at 5",
         &FishingWorker::roundAfterHook,
         5,
         {kBelowFloat},
         {"press 2", "press 4", "press 6", "press 6", "finish"},
         3},
        {"hook with the selector at 6",
         &FishingWorker::roundAfterHook,
         6,
         {kBelowFloat},
         {"press 2", "press 4", "hover 7", "press 6", "finish"},
         4},
        {"hook with the selector at 7",
         &FishingWorker::roundAfterHook,
         7,
         {kBelowFloat},
         {"press 2", "press 4", "hover 6", "press 6", "finish"},
         4},
        {"still water with toggle A at 1",
         &FishingWorker::roundAfterStillWater,
         5,
         {kFishRod},
         {"press 4", "press 5", "hover 2", "press 1", "finish"},
         4},
        {"fish below with the selector at 5",
         &FishingWorker::roundAfterFishBelow,
         5,
         {kFishRod, kFishFloat},
         {"press 1", "press 3", "hover 6", "press 6", "finish"},
         4},
        {"still water 2 does not read the box",
         &FishingWorker::roundAfterStillWater2,
         5,
         {kWaterSurface, kFishRod, kFishFloat},
         {"press 5", "press 2", "press 6", "finish"},
         3},
        {"water surface does not read the box",
         &FishingWorker::roundAfterWaterSurface,
         5,
         {l4({{1, MC::Fish}, {2, MC::Rod}, {3, MC::Bend}})},
         {"press 2", "press 4", "press 6", "finish"},
         3},
    };
    state.settings.fastReeling.store(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.actionDoneCounters.at(1).store(0);
        auto w = worker();
        w->selectorState = c.selector;
        w->screens = c.screens;
        EXPECT_EQ(play([&] { return ((*w).*c.handler)(); }), std::optional(1));
        EXPECT_EQ(w->log, c.log);
        EXPECT_EQ(w->counter().load(), c.counted) << "the uncounted press is taken off again";
    }
}

// A step of a round: the nth (from 1) of that name among the worker's stamps,
// "up" the button releases the game saw, "end" the round's return.
struct Step {
    std::string name;
    int nth = 1;
};

// Each wait of the rounds, from the step it follows to the step that ends it,
// in the game's own milliseconds. A pass's screen takes a frame to show, so a
// pass's wait is timed from what the last pass did to the next "look".
TEST_F(RoundsFixture, EachWaitOfTheRoundsIsTheGamesOwn) {
    const Screen splash = l4({{1, MC::Water}, {3, MC::Splash}});
    const Screen hook = l4({{1, MC::Hook}});
    struct Case {
        const char* step;
        Handler handler;
        bool finishStoodIn;  // else the handler is finishRound itself, played out
        std::vector<Screen> screens;
        Step from, to;
        std::uint32_t ms;
    } cases[] = {
        {"a phase's first pass, after the opening press",
         &FishingWorker::roundAfterRod,
         true,
         {kWaterSurface, kFishFloat},
         {"press 2"},
         {"look"},
         100},
        {"the next phase's first pass, after the press that ended the phase",
         &FishingWorker::roundAfterRod,
         true,
         {kWaterSurface, kFishFloat},
         {"press 3"},
         {"look", 2},
         100},
        {"a pass after one that found nothing, after its exit tests",
         &FishingWorker::roundAfterRod,
         true,
         {Screen{}, kWaterSurface, kFishFloat},
         {"dismiss"},
         {"look", 2},
         100},
        {"odd fish: the first look for a new line, after phase 1's presses",
         &FishingWorker::roundAfterOddFish,
         true,
         {kBelowFloat, kBelowFloat, splash},
         {"press 2"},
         {"look", 2},
         100},
        {"odd fish: the next look for a new line, after the exits",
         &FishingWorker::roundAfterOddFish,
         true,
         {kBelowFloat, kBelowFloat, splash},
         {"dismiss"},
         {"look", 3},
         100},
        {"odd fish: the next look at the new line, after the exits",
         &FishingWorker::roundAfterOddFish,
         true,
         {kBelowFloat, kWaterSurface, splash},
         {"dismiss", 2},
         {"look", 3},
         100},
        {"odd fish: finishRound, after the outcome is read",
         &FishingWorker::roundAfterOddFish,
         true,
         {kBelowFloat, splash},
         {"seen", 2},
         {"finish"},
         1000},
        {"finishRound: the result dialog, after the line is read",
         &FishingWorker::finishRound,
         false,
         {Screen{.resultDialog = true}},
         {"seen"},
         {"dismiss"},
         10},
        {"finishRound: the next pass, after the result dialog",
         &FishingWorker::finishRound,
         false,
         {Screen{}, Screen{.dot = true}},
         {"dismiss"},
         {"look", 2},
         100},
        // The click returns 120 ms after its release.
        {"finishRound: the end, after 钩's click",
         &FishingWorker::finishRound,
         false,
         {hook},
         {"up"},
         {"end"},
         120 + 1000},
        {"finishRound: the end, after the dot's cast",
         &FishingWorker::finishRound,
         false,
         {Screen{.dot = true}},
         {"cast", 2},
         {"end"},
         500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        auto w = worker();
        w->fakeFinish = c.finishStoodIn;
        w->screens = c.screens;
        const std::size_t before = game.journal().size();
        EXPECT_EQ(play([&] { return ((*w).*c.handler)(); }), std::optional(1));
        std::vector<std::pair<std::string, std::uint32_t>> steps = w->stamps;
        const std::vector<sim::JournalEntry> journal = game.journal();
        for (std::size_t k = before; k < journal.size(); ++k)
            if (journal[k].kind == sim::JournalEntry::Kind::Mouse && journal[k].message == kLeftUp)
                steps.emplace_back("up", journal[k].time);
        steps.emplace_back("end", platform.tickCount());
        const auto at = [&](const Step& s) -> std::optional<std::uint32_t> {
            int seen = 0;
            for (const auto& [name, time] : steps)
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

// Every way out of a round steers the cursor (the cast, the dialog's click),
// and the round's last press may still be steering on its click thread when
// the way out comes: the worker waits for it, so the press lands on its
// button before the worker takes the cursor.
TEST_F(RoundsFixture, TheRoundsPressesLandBeforeTheWorkerSteers) {
    struct Case {
        const char* name;
        Handler handler;
        std::vector<Screen> screens;
        std::vector<std::string> panel;  // what the simulated panel saw, in order
    } cases[] = {
        {"the dot in a phase", &FishingWorker::roundAfterRod, {Screen{.dot = true}}, {"toggle A 2", "cast"}},
        {"钩 in a phase", &FishingWorker::roundAfterRod, {l4({{1, MC::Hook}})}, {"toggle A 2", "cast"}},
        {"the result dialog in a phase",
         &FishingWorker::roundAfterRod,
         {Screen{.resultDialog = true}},
         {"toggle A 2", "cast"}},
        {"the dot after the odd fish's answer",
         &FishingWorker::roundAfterOddFish,
         {kBelowFloat, Screen{.dot = true}},
         {"toggle A 2", "cast"}},
        {"finishRound's cast",
         &FishingWorker::roundAfterStillWater,
         {kFishRod, Screen{.dot = true}},
         {"toggle B 4", "cast", "cast"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.run = std::make_unique<AutomationRun>(platform);
        fishingPanel->setToggles(1, 3);
        platform.sleep(20);
        const std::size_t seen = fishingPanel->events().size();
        auto w = worker();
        w->recordOnly = false;
        w->fakeFinish = false;
        w->screens = c.screens;
        std::int32_t result = 0;
        const bool ended = test::runBounded(
            platform, *state.run, 1, [&] { result = ((*w).*c.handler)(); }, 30000);
        EXPECT_TRUE(ended) << "the round never ended";
        if (!ended) continue;
        EXPECT_EQ(result, 1);
        const auto events = fishingPanel->events();
        EXPECT_EQ(std::vector<std::string>(events.begin() + static_cast<std::ptrdiff_t>(seen), events.end()), c.panel);
    }
}

TEST_F(RoundsFixture, FinishRoundGoesOnWithoutThreeCountedActionsWhenNothingIsPending) {
    auto w = worker();
    w->fakeFinish = false;
    w->screens = {Screen{.dot = true}};
    state.actionDoneCounters.at(1).store(2);
    const std::uint32_t before = platform.tickCount();
    EXPECT_EQ(w->finishRound(), 1);
    EXPECT_LT(platform.tickCount() - before, 1000u);
    EXPECT_EQ(w->log, (std::vector<std::string>{"cast", "cast"})) << "the round's cast, then the dot's";
}

TEST_F(RoundsFixture, FinishRoundWatchesFiftyPassesForItsOutcome) {
    const Screen fishRod = kFishRod;
    struct Case {
        const char* name;
        Screen screen;
        std::int32_t syncResult;
        std::vector<std::string> log;  // after the round's cast
        std::int32_t result;
        std::size_t passes;
    } cases[] = {
        {"the red 鱼竿 regroups", Screen{.red = true}, 0, {"sync"}, 0, 1},
        {"a black 鱼竿 does not", fishRod, 0, {}, 1, 50},
        {"the dot casts", Screen{.dot = true}, 0, {"cast"}, 1, 1},
        {"the leader calls", Screen{.leaderCalls = true}, 1, {"sync"}, 1, 1},
        {"the regroup marker", Screen{.regroupMarker = true}, 0, {"sync"}, 0, 1},
        {"the result dialog", Screen{.resultDialog = true}, 0, {"cast", "dialog"}, 1, 1},
        {"nothing comes", Screen{}, 0, {}, 1, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = worker();
        w->fakeFinish = false;
        w->syncResult = c.syncResult;
        w->screens = {c.screen};
        EXPECT_EQ(w->finishRound(), c.result);
        std::vector<std::string> expected{"cast"};
        expected.insert(expected.end(), c.log.begin(), c.log.end());
        EXPECT_EQ(w->log, expected);
        EXPECT_EQ(w->passes, c.passes);
    }
}

// 钩: a plain click where the cursor stands. 发现: the cursor steered into the
// find's answer row and a locked click: the window brought to the front and
// the input lock held from press to release, the button held 100 ms.
TEST_F(RoundsFixture, FinishRoundClicksForTheHookAndTheFind) {
    struct Case {
        const char* name;
        Screen screen;
        int x, y, halfWidth, halfHeight;  // where the click must land
        bool locked;
    } cases[] = {
        {"钩: a click where the cursor stands", l4({{1, MC::Hook}}), 100, 100, 0, 0, false},
        {"发现: a click on the find", l4({{1, MC::Fa}, {2, MC::Xian}}), 146, 278, 70, 4, true},
    };
    const WindowHandle other = platform.addWindow(Point{1000, 700}, Size{100, 100});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sendMouseMessage(platform, window, 100, 100, MouseMessageKind::Move);
        platform.sleep(20);
        platform.setForegroundWindow(other);
        auto w = worker();
        w->fakeFinish = false;
        w->hoveredType = 6;
        w->screens = {c.screen};
        const std::size_t before = game.journal().size();
        std::vector<test::InputLockProbe::Seen> buttons;
        {
            test::InputLockProbe probe(platform, window, state.inputLock);
            EXPECT_EQ(w->finishRound(), 1);
            buttons = probe.buttons();
        }
        const std::vector<sim::JournalEntry> journal = game.journal();
        std::vector<sim::JournalEntry> presses;
        for (std::size_t k = before; k < journal.size(); ++k) {
            const sim::JournalEntry& e = journal[k];
            if (e.kind == sim::JournalEntry::Kind::Mouse && (e.message == kLeftDown || e.message == kLeftUp))
                presses.push_back(e);
        }
        ASSERT_EQ(presses.size(), 2u);
        ASSERT_EQ(presses[0].message, kLeftDown);
        EXPECT_LE(std::abs(presses[0].cursor.x - c.x), c.halfWidth);
        EXPECT_LE(std::abs(presses[0].cursor.y - c.y), c.halfHeight);
        EXPECT_EQ(w->log, std::vector<std::string>{"cast"});
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_EQ(buttons[0].lockHeld, c.locked);
        EXPECT_EQ(buttons[1].lockHeld, c.locked);
        EXPECT_EQ(presses[0].foreground, c.locked);
        if (c.locked) {
            EXPECT_EQ(presses[1].time - presses[0].time, 100u);
            EXPECT_EQ(w->hoveredType, 0) << "the cursor left the parked button";
        }
    }
}

// 发现's answer row is (146, 278) +- (70, 4), its edges included. Where the
// game shows its cursor at a corner of the row, the click goes there at once;
// where it shows it one or two pixels beyond an edge, the cursor is steered
// into the row first: a click beside it would miss the find. (Beyond the left
// end the steering's second look, from 15 pixels left of the point, would not
// see the cursor its first correction leaves 36 pixels further left.)
TEST_F(RoundsFixture, TheFindsClickLandsInItsRowWithTheCursorAtItsCorners) {
    for (const test::FindRowCursorCase& c : test::kFindRowCursorCases) {
        SCOPED_TRACE(std::to_string(c.offset.x) + "," + std::to_string(c.offset.y));
        game.setCursorOffset(c.offset);
        auto w = worker();
        w->fakeFinish = false;
        w->screens = {l4({{1, MC::Fa}, {2, MC::Xian}})};
        const std::size_t before = clicks().size();
        ASSERT_TRUE(test::finishesWithin(platform, 30000, [&] { EXPECT_EQ(w->finishRound(), 1); }))
            << "the cursor was never steered into the row";
        const std::vector<Point> all = clicks();
        ASSERT_EQ(all.size(), before + 1);
        const Point at = all.back();
        EXPECT_LE(std::abs(at.x - 146), 70);
        EXPECT_LE(std::abs(at.y - 278), 4);
        if (c.atOnce) {
            EXPECT_EQ(at, (Point{146 + c.offset.x, 278 + c.offset.y}));
        }
    }
}

// After the round's cast the panel is read back: what the game shows replaces
// the worker's belief, before the next round chooses its presses by it.
TEST_F(RoundsFixture, FinishRoundReadsThePanelBackAfterItsCast) {
    fishingPanel->setToggles(2, 4);
    fishingPanel->setSelector(7);
    platform.sleep(20);
    auto w = worker();  // believes 1, 3 and 5
    w->fakeFinish = false;
    w->screens = {Screen{.dot = true}};
    EXPECT_EQ(w->finishRound(), 1);
    EXPECT_EQ(w->toggleAState, 2);
    EXPECT_EQ(w->toggleBState, 4);
    EXPECT_EQ(w->selectorState, 7);
}

TEST_F(RoundsFixture, ARoundPlaysOnTheSimulatedPanel) {
    // Toggle A at 2 and toggle B at 4 on the panel; the worker reads them
    // back first, as before its first round.
    state.run = std::make_unique<AutomationRun>(platform);
    fishingPanel->setToggles(2, 4);
    platform.sleep(20);
    auto w = worker();
    w->readPanelStates();
    w->recordOnly = false;
    w->fakeFinish = false;
    w->screens = {kShenMe, kFishFloat, kFishFloat, Screen{.dot = true}};
    EXPECT_EQ(w->roundAfterSeems(), 1);
    state.run->stop();
    EXPECT_EQ(fishingPanel->events(),
              (std::vector<std::string>{"toggle A 1", "toggle B 3", "selector 6", "cast", "cast"}));
    EXPECT_EQ(w->toggleAState, 1);
    EXPECT_EQ(w->toggleBState, 3);
    EXPECT_EQ(w->selectorState, 6);
    EXPECT_EQ(w->counter().load(), 3);
}

}  // namespace
}  // namespace fr
