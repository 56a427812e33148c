// The team's regroup and the leader's preparation against the simulated game:
// the leader's two regroup clicks, the stale flag cleared on every return that
// goes on fishing, and the member that stops when its leader has left.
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
#include "tests/support/driven_window.h"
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
    sim::FishingPanelIconLayer* icon = nullptr;
    std::unique_ptr<TeamWorker> worker;

    // A team of three, this window its teamIndex-th member.
    explicit TeamFixture() {
        auto px = std::make_unique<test::PixelsLayer>();
        pixels = px.get();
        host.game(window).addLayer(std::move(px));
        auto boxes = std::make_unique<sim::MessageBoxLayer>();
        auto bag = std::make_unique<sim::ItemBagLayer>(boxes.get());
        bag->setItem(2, 1);  // one bag item, in the second row
        host.game(window).addLayer(std::move(bag));
        host.game(window).addLayer(std::move(boxes));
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

TEST_F(TeamFixture, AMemberStopsWithAMessageWhenItsLeaderHasLeft) {
    worker->teamIndex = 2;
    worker->columnX = 139;
    // (414, 36) showing the team's white: the leader has not left yet.
    pixels->set(420, 35, rgb(240, 236, 200));
    pixels->set(421, 35, rgb(32, 108, 72));
    pixels->set(414, 36, rgb(248, 252, 224));
    platform.sleep(20);
    AutomationRun run(platform);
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
    EXPECT_EQ(result.load(), -1) << "the worker waits for the box";
    platform.answerMessageBoxes();
    while (result.load() == -1) platform.sleep(100);
    EXPECT_EQ(result.load(), 0);
    run.stop();
}

}  // namespace
}  // namespace fr
