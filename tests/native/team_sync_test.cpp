// The team's regroup and the leader's preparation against the simulated game:
// the leader's two regroup clicks, the stale flag cleared on every return that
// goes on fishing, the member that stops when its leader has left, a member's
// first use of its item, and its alarm when the item is missing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "automation/fishing_worker.h"
#include "automation/run.h"
#include "platform/fake/fake_draw_panel.h"
#include "shell/process_state.h"
#include "sim/fake_game_host.h"
#include "sim/recognition_layers.h"
#include "sim/world_layers.h"
#include "tests/support/bounded_worker.h"
#include "tests/support/box_over_window.h"
#include "tests/support/driven_window.h"
#include "tests/support/key_chords.h"
#include "tests/support/pixels_layer.h"

namespace fr {
namespace {

class TeamWorker : public FishingWorker {
public:
    using FishingWorker::FishingWorker;
    std::atomic<int> prepared{0};
    std::atomic<int> located{0};
    std::int32_t locateOwnColumn() override {
        ++located;
        return 1;
    }
    std::int32_t leaderPrepareFishing(std::int32_t map) override {
        if (!realPreparation) {
            ++prepared;
            return 1;
        }
        return FishingWorker::leaderPrepareFishing(map);
    }
    bool realPreparation = false;
};

struct TeamFixture : ::testing::Test {
    FakePlatform platform{Size{1920, 1080}};
    sim::FakeGameHost host{platform};
    ProcessState state;
    FakeDrawPanel panel;
    MessageMasks masks;
    WindowHandle window = host.addGame(Point{0, 0}, "s", "me");
    test::PixelsLayer* pixels = nullptr;
    sim::ItemBagLayer* bag = nullptr;
    sim::MessageBoxLayer* boxes = nullptr;
    sim::FishingPanelIconLayer* icon = nullptr;
    std::unique_ptr<TeamWorker> worker;

    // A team of three, this window its teamIndex-th member.
    explicit TeamFixture() {
        auto px = std::make_unique<test::PixelsLayer>();
        pixels = px.get();
        host.game(window).addLayer(std::move(px));
        auto bx = std::make_unique<sim::MessageBoxLayer>();
        auto b = std::make_unique<sim::ItemBagLayer>(bx.get());
        b->setItem(2, 1);  // one bag item, in the second row
        bag = b.get();
        boxes = bx.get();
        host.game(window).addLayer(std::move(b));
        host.game(window).addLayer(std::move(bx));
        auto i = std::make_unique<sim::FishingPanelIconLayer>(std::nullopt);
        icon = i.get();
        host.game(window).addLayer(std::move(i));
        state.cursorSignature.set({152, 240, 224, 176, 156, 88});
        test::addDrivenWindow(state, window, platform.dcOf(window));
        for (const char* title : {"a", "b", "c", ""}) {
            state.teamTitleList.appendWith([&](std::string& e) { e = title; });
            state.teamReadyFlags.appendWith([](auto& e) { e.store(0); });
        }
        worker = std::make_unique<TeamWorker>(WorkerContext{platform, state, masks, panel});
        worker->gameWindow = window;
        worker->gameDc = platform.dcOf(window);
        worker->workerIndex = 1;
        worker->viewTop = 22;
        worker->firstStepDone = 1;
    }
    std::vector<sim::JournalEntry> journal(std::uint32_t message) {
        std::vector<sim::JournalEntry> out;
        for (const auto& e : host.game(window).journal())
            if (e.kind == sim::JournalEntry::Kind::Mouse && e.message == message) out.push_back(e);
        return out;
    }
    // Runs a member's syncTeam on a worker of a run until it has reported
    // ready (then, unless the test lets it go on, stops it there).
    struct Member {
        AutomationRun run;
        std::atomic<int> result{-1};
        explicit Member(FakePlatform& p) : run(p) {}
    };
    std::unique_ptr<Member> startMember() {
        state.teamReadyFlags.at(2).store(0);
        worker->teamIndex = 2;
        worker->columnX = 139;
        auto m = std::make_unique<Member>(platform);
        m->run.startWorker(2, [this, member = m.get()] { member->result = worker->syncTeam(); });
        for (int waited = 0; state.teamReadyFlags.at(2).load() == 0 && waited < 30000; waited += 100)
            platform.sleep(100);
        EXPECT_EQ(state.teamReadyFlags.at(2).load(), 1) << "the member did not report";
        return m;
    }
    int keys() {
        int n = 0;
        for (const auto& e : host.game(window).journal()) n += e.kind == sim::JournalEntry::Kind::Key;
        return n;
    }
};

TEST_F(TeamFixture, APanelAlreadyShowingOpensNoBagAndLeavesNoStaleFlag) {
    icon->place(Point{570, 30});
    platform.sleep(20);
    worker->teamIndex = 1;
    for (std::size_t i = 1; i <= 3; ++i) state.teamReadyFlags.at(i).store(1);  // the leader's call, two reports
    worker->realPreparation = true;
    EXPECT_EQ(worker->leaderPrepareFishing(9), 1);
    EXPECT_EQ(worker->located.load(), 1);
    EXPECT_EQ(keys(), 0) << "no Alt+E: the bag is not opened";
    for (std::size_t i = 1; i <= 3; ++i) EXPECT_EQ(state.teamReadyFlags.at(i).load(), 0) << i;
}

// Two teams one after the other: a leader whose fishing goes on clears its
// own team's flags, its own call included, and no other team's.
TEST_F(TeamFixture, ALeaderClearsOnlyItsOwnTeamsFlags) {
    for (const char* title : {"d", "e", ""}) {
        state.teamTitleList.appendWith([&](std::string& e) { e = title; });
        state.teamReadyFlags.appendWith([](auto& e) { e.store(0); });
    }
    icon->place(Point{570, 30});  // the fishing panel shows: the preparation goes on fishing at once
    platform.sleep(20);
    worker->realPreparation = true;
    struct Case {
        std::int32_t leader;
        int after[8];  // by position, 1 to 7; every title's flag was 1
    } cases[] = {
        {1, {0, 0, 0, 0, 0, 1, 1, 0}},
        {5, {0, 1, 1, 1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leader);
        for (std::size_t i = 1; i <= 7; ++i)
            state.teamReadyFlags.at(i).store(state.teamTitleList.at(i).empty() ? 0 : 1);
        worker->teamIndex = c.leader;
        EXPECT_EQ(worker->leaderPrepareFishing(9), 1);
        for (std::size_t i = 1; i <= 7; ++i) EXPECT_EQ(state.teamReadyFlags.at(i).load(), c.after[i]) << i;
    }
}

TEST_F(TeamFixture, TheLeadersRegroupClicksAimFromTheViewsTop) {
    // A team of one: its wait passes at once.
    state.teamTitleList.at(2).clear();
    worker->teamIndex = 1;
    worker->columnX = 12;
    worker->fishingMapId = 9;
    EXPECT_EQ(worker->syncTeam(), 1);
    EXPECT_EQ(worker->prepared.load(), 1);
    EXPECT_EQ(state.teamReadyFlags.at(1).load(), 1) << "the leader's call stays up until its preparation clears it";
    const auto downs = journal(0x201);
    ASSERT_EQ(downs.size(), 2u);
    // The first click: 23 pixels right of the point the cursor reached near (600, 7).
    EXPECT_LE(std::abs(downs[0].cursor.x - (600 + 23)), 3);
    EXPECT_LE(std::abs(downs[0].cursor.y - 7), 3);
    EXPECT_LE(std::abs(downs[1].cursor.x - 271), 15);
    EXPECT_LE(std::abs(downs[1].cursor.y - 290), 6);
}

// A regroup can end a round while the round's press still steers on its
// click thread: the press lands on its button first, then the regroup's clicks.
TEST_F(TeamFixture, ARegroupThatEndsARoundLetsItsPressLandFirst) {
    state.teamTitleList.at(2).clear();
    worker->teamIndex = 1;
    worker->columnX = 12;
    worker->fishingMapId = 9;
    worker->panelTop = 22;
    worker->toggleAState = 1;
    state.run = std::make_unique<AutomationRun>(platform);
    std::int32_t result = 0;
    EXPECT_TRUE(test::runBounded(
        platform, *state.run, 1,
        [&] {
            worker->pressActionButton(2);  // toggle A, on a click thread
            result = worker->syncTeam();
        },
        30000))
        << "the regroup never ended";
    EXPECT_EQ(result, 1);
    const auto downs = journal(0x201);
    ASSERT_EQ(downs.size(), 3u);
    EXPECT_LE(std::abs(downs[0].cursor.x - 600), 3);
    EXPECT_LE(std::abs(downs[0].cursor.y - (22 + 58)), 6);
    EXPECT_LE(std::abs(downs[1].cursor.x - (600 + 23)), 3);
    EXPECT_LE(std::abs(downs[1].cursor.y - 7), 3);
    EXPECT_LE(std::abs(downs[2].cursor.x - 271), 15);
    EXPECT_LE(std::abs(downs[2].cursor.y - 290), 6);
}

// The box takes the foreground as it comes up, while the worker of another
// window of the run types chord after chord: it comes up between two of its
// chords, right after the one in progress, and while it waits for the user
// the other worker types on.
TEST_F(TeamFixture, AMemberStopsWithAMessageWhenItsLeaderHasLeft) {
    worker->teamIndex = 2;
    worker->columnX = 139;
    // (414, 36) showing the team's white: the leader has not left yet.
    pixels->set(420, 35, rgb(240, 236, 200));
    pixels->set(421, 35, rgb(32, 108, 72));
    pixels->set(414, 36, rgb(248, 252, 224));
    const WindowHandle other = host.addGame(Point{640, 0}, "s", "other");
    platform.sleep(20);
    test::ChordTypist typist(platform, state.inputLock, [this] { return platform.messageBoxes().size(); });
    AutomationRun run(platform);
    run.startWorker(1, [&] { typist.type(other); });
    std::atomic<int> result{-1};
    run.startWorker(2, [&] { result = worker->syncTeam(); });
    platform.sleep(3000);
    EXPECT_TRUE(platform.messageBoxes().empty());
    EXPECT_EQ(state.teamReadyFlags.at(2).load(), 1) << "reported ready";
    pixels->set(414, 36, rgb(0, 0, 0));  // now it has
    ASSERT_TRUE(platform.waitForMessageBoxes(1, 10000));
    const auto box = platform.messageBoxes()[0];
    const std::string name = "me";
    EXPECT_EQ(box.text, "\xB6\xD3\xB3\xA4\xD2\xD1\xCD\xD1\xC0\xEB\xB6\xD3\xCE\xE9\xA3\xAC\xA1\xBE" + name +
                            "\xA1\xBF\xB4\xB0\xBF\xDA\xD2\xD1\xCD\xA3\xD6\xB9\xB5\xF6\xD3\xE3\xA1\xA3");
    EXPECT_EQ(box.caption, "\xD0\xC5\xCF\xA2\xA3\xBA");
    EXPECT_TRUE(test::cameUpOver(box, window));
    platform.sleep(3000);  // the user takes their time
    const std::uint32_t answeredAt = platform.tickCount();
    EXPECT_EQ(result.load(), -1) << "the worker waits for the box";
    platform.answerMessageBoxes();
    while (result.load() == -1) platform.sleep(100);
    EXPECT_EQ(result.load(), 0);
    run.stop();

    const auto chords = typist.chords();
    EXPECT_TRUE(test::cameUpBetweenChords(chords, 0, box.at));
    EXPECT_GE(test::chordsWithin(chords, box.at, answeredAt), 10u)
        << "the other worker's chords stopped while the box waited for its answer";
}

// The first use of a member's item: one right click, then two checks for the
// game's box, each followed by another right click when it found none.
TEST_F(TeamFixture, AFirstUseClicksAgainAfterEachOfItsTwoChecksThatFindNoBox) {
    struct Case {
        int ignored;  // right clicks the game lets pass without a box
        std::size_t clicks;
        int used;
    } cases[] = {
        // The first check clicks the box away; the second finds none, and the
        // click after it, not steered, lands where the box was.
        {0, 2, 1},
        {1, 2, 1},
        {2, 3, 1},
        {3, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ignored);
        bag->setShown(false);
        bag->setItem(2, 5);
        bag->ignoreUses(c.ignored);
        boxes->remove(0);
        platform.sleep(20);  // one frame shows it
        worker->firstStepDone = 0;
        const std::size_t from = journal(0x204).size();
        auto member = startMember();
        member->run.stop();
        const auto downs = journal(0x204);
        ASSERT_EQ(downs.size() - from, c.clicks);
        for (std::size_t i = from + 1; i < downs.size(); ++i)
            EXPECT_GE(downs[i].time - downs[i - 1].time, 200u) << "200 ms after each click";
        EXPECT_EQ(bag->itemCount(), 5 - c.used);
    }
}

TEST_F(TeamFixture, AMemberWithoutItsItemOnThePanelSoundsTheAlarmOnlyWhenTheBoxIsTicked) {
    struct Case {
        const char* name;
        bool ticked;
        bool itemOnThePanel;
        bool alarm;
    } cases[] = {
        {"no item, box unticked", false, false, false},
        {"no item, box ticked", true, false, true},
        {"the item there, box ticked", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        icon->place(std::nullopt);
        bag->setShown(false);
        bag->setItem(0, 0);  // the bag holds no item
        boxes->remove(0);
        platform.sleep(20);
        state.settings.stopOnTrouble.store(c.ticked);
        const auto loops = platform.soundLoops().size();
        const auto beeps = platform.beeps().size();
        const int located = worker->located.load();
        auto member = startMember();
        if (c.itemOnThePanel) bag->setItem(2, 1);
        icon->place(Point{570, 30});  // the fishing panel shows
        for (int waited = 0; member->result.load() == -1 && waited < 30000; waited += 100) platform.sleep(100);
        member->run.stop();
        EXPECT_EQ(member->result.load(), 1) << "the own column's result, alarm or not";
        EXPECT_EQ(worker->located.load(), located + 1);
        EXPECT_EQ(platform.soundLoops().size() - loops, c.alarm ? 1u : 0u);
        const auto all = platform.beeps();
        ASSERT_EQ(all.size() - beeps, c.alarm ? 1u : 0u);
        if (c.alarm) {
            EXPECT_EQ(all.back().frequency, 555);
            EXPECT_EQ(all.back().durationMs, 200);
        }
        EXPECT_EQ(bag->itemCount(), 0);
    }
}

// Where the item's right click lands (every use but the member's first aims
// into the item's box as useItemFromBag does). The game shows its cursor at an offset
// from each mouse point, so the first look of a steering finds it that far
// from the steering's first move: a cursor already in the box is clicked where
// it stands, one a pixel outside is corrected first. The item stands at
// (40, 270) (row 2). Its box, half 15 by 15 around (54, 271), lies left of
// x 60, so the first move goes 40 pixels inwards, to (94, 271). The member's
// first use aims at (r, 271), r drawn from 49 to 59, into a box of half 5 by
// 10; with r = 59 its first move goes to (99, 271), with r = 49 to (89, 271).
TEST_F(TeamFixture, TheItemIsRightClickedAtTheCornersOfItsBoxAndNeverOutside) {
    enum class Use { Item, MembersFirst };
    struct Case {
        const char* name;
        Use use;
        int drawn;  // the member's r (clamped into its range)
        Point offset;
        Point clickedAt;
    } cases[] = {
        // clang-format off
        {"top left corner", Use::Item, 0, {-55, -15}, {39, 256}},
        {"top right corner", Use::Item, 0, {-25, -15}, {69, 256}},
        {"bottom left corner", Use::Item, 0, {-55, 15}, {39, 286}},
        {"bottom right corner", Use::Item, 0, {-25, 15}, {69, 286}},
        {"a pixel left of it", Use::Item, 0, {-56, 0}, {54, 271}},
        {"a pixel right of it", Use::Item, 0, {-24, 0}, {54, 271}},
        {"a pixel above it", Use::Item, 0, {-40, -16}, {54, 271}},
        {"a pixel below it", Use::Item, 0, {-40, 16}, {54, 271}},
        {"member, r 59: top right corner", Use::MembersFirst, 1000, {-35, -10}, {64, 261}},
        {"member, r 59: bottom left corner", Use::MembersFirst, 1000, {-45, 10}, {54, 281}},
        {"member, r 49: top left corner", Use::MembersFirst, 0, {-45, -10}, {44, 261}},
        {"member, r 49: bottom right corner", Use::MembersFirst, 0, {-35, 10}, {54, 281}},
        {"member, r 59: a pixel right of it", Use::MembersFirst, 1000, {-34, 0}, {59, 271}},
        {"member, r 49: a pixel left of it", Use::MembersFirst, 0, {-46, 0}, {49, 271}},
        {"member, r 49: a pixel below it", Use::MembersFirst, 0, {-40, 11}, {49, 271}},
        {"member, r 59: a pixel above it", Use::MembersFirst, 1000, {-40, -11}, {59, 271}},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bag->setItem(2, 1);
        bag->setShown(true);  // at home: the use's first random number is the member's r
        boxes->remove(0);
        host.game(window).setCursorOffset(c.offset);
        platform.sleep(20);
        const std::size_t from = journal(0x204).size();
        if (c.use == Use::Item) {
            std::int32_t used = -1;
            AutomationRun run(platform);
            ASSERT_TRUE(test::runBounded(
                platform, run, 1, [&] { used = worker->useItemFromBag(); }, 30000));
            EXPECT_EQ(used, 1);
        } else {
            state.teamReadyFlags.at(2).store(0);
            worker->teamIndex = 2;
            worker->columnX = 139;
            AutomationRun run(platform);
            run.startWorker(2, [&] {
                platform.scriptRandom({c.drawn});
                worker->syncTeam();
            });
            for (int waited = 0; state.teamReadyFlags.at(2).load() == 0 && waited < 30000; waited += 100)
                platform.sleep(100);
            run.stop();
        }
        const auto downs = journal(0x204);
        ASSERT_EQ(downs.size() - from, 1u) << "one right click, taken by the game";
        const Point at = downs.back().cursor;
        EXPECT_EQ(at, c.clickedAt) << "clicked at " << at.x << "," << at.y;
        EXPECT_EQ(bag->itemCount(), 0);
    }
    host.game(window).setCursorOffset({0, 0});
}

}  // namespace
}  // namespace fr
