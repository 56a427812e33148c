/*
 * Checks which game windows teamSlotCandidates offers to a team slot. The fixture adds titled
 * windows to a fake desktop and records other slots' picks in chosen. names() collects the offered
 * names for one slot, in the order returned, where the window added last comes first.
 */
#include "shell/team_slots.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"
#include "tests/support/gbk.h"

namespace fr {
namespace {

using testing::gbk;

struct TeamSlotsFixture : ::testing::Test {
    FakePlatform platform{Size{1920, 1080}};
    ProcessState state;
    // Value-initialised, so every slot starts with no window; entry i holds the pick of slot i +
    // 1.
    std::array<WindowHandle, kRoleSlotCount> chosen{};

    WindowHandle game(const char* name, std::uint32_t thread) {
        return platform.addTitledWindow("WSGAME", gbk("梦幻西游ONLINE - 一区 - ") + gbk(name) + "[1]", thread,
                                        Point{10, 10});
    }
    std::vector<std::string> names(int slot) {
        std::vector<std::string> out;
        for (const auto& c : teamSlotCandidates(platform, state, slot, chosen)) out.push_back(c.name);
        return out;
    }
};

TEST_F(TeamSlotsFixture, ListsVisibleGameWindowsWithANameFromTheTopOfTheZOrderDown) {
    const WindowHandle a = game("张三", 1);
    const WindowHandle b = game("张三", 2);  // the same name twice: both listed
    // Left out because its title has no name after the fixed prefix.
    platform.addTitledWindow("WSGAME", gbk("梦幻西游ONLINE - 一区"), 3, Point{0, 0});  // no name
    // Left out despite a named title, since its class is not the game's.
    platform.addTitledWindow("Notepad", gbk("梦幻西游ONLINE - 一区 - 李四[2]"), 4, Point{0, 0});
    const WindowHandle hidden = game("王五", 5);
    platform.window(hidden).visible = false;
    const WindowHandle minimised = game("赵六", 6);
    platform.window(minimised).minimised = true;  // still visible: listed
    const auto list = teamSlotCandidates(platform, state, 1, chosen);
    // Of six windows, three qualify: both same-named ones and the minimised one.
    ASSERT_EQ(list.size(), 3u);
    // Added last, so it sits at the top of the z-order.
    EXPECT_EQ(list[0], (SlotCandidate{gbk("赵六"), minimised}));
    EXPECT_EQ(list[1], (SlotCandidate{gbk("张三"), b}));
    EXPECT_EQ(list[2], (SlotCandidate{gbk("张三"), a}));
}

TEST_F(TeamSlotsFixture, LeavesOutWindowsChosenElsewhereOrDrivenThisRun) {
    const WindowHandle a = game("甲", 1);
    const WindowHandle b = game("乙", 2);
    const WindowHandle c = game("丙", 3);
    chosen[2] = a;  // slot 3 has chosen a
    state.gameWindowList.appendWith([&](auto& e) { e.store(b); });
    // Slot 4 is offered neither a, picked by slot 3, nor b, driven this run.
    EXPECT_EQ(names(4), (std::vector<std::string>{gbk("丙")}));
    EXPECT_EQ(names(3), (std::vector<std::string>{gbk("丙"), gbk("甲")})) << "a slot's own choice stays offered";
    // A worker that ended cleared its entry: its window is offered again.
    state.gameWindowList.at(1).store(0);
    EXPECT_EQ(names(4), (std::vector<std::string>{gbk("丙"), gbk("乙")}));
    (void)c;
}

}  // namespace
}  // namespace fr
