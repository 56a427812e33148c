/*
 * Checks the append-only StableList that ProcessState builds on, and ProcessState itself. Entries
 * keep their address while the list grows, and a full list refuses appends until it is cleared. A
 * reader on another thread only ever sees finished entries. The cursor signature keeps its first
 * value, clearRunLists empties the three run lists, and the settings file path is joined onto the
 * run directory.
 */
#include "shell/process_state.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/support/gbk.h"

namespace fr {
namespace {

TEST(StableList, EntriesNeverMoveWhileTheListGrows) {
    // The 21 appends (one here and twenty in the loop) all fit, and entries are numbered from 1,
    // so at(1) is the first entry.
    StableList<std::atomic<std::int32_t>, 4, 8> list;
    list.appendWith([](auto& e) { e.store(11); });
    // The address is taken before twenty more appends, so any reallocation that moved entries
    // would fail the next check.
    std::atomic<std::int32_t>* first = &list.at(1);
    for (int i = 0; i < 20; ++i) list.appendWith([i](auto& e) { e.store(i); });
    EXPECT_EQ(&list.at(1), first);
    EXPECT_EQ(list.at(1).load(), 11);
    EXPECT_EQ(list.size(), 21u);
}

TEST(StableList, FullListRefusesAppends) {
    StableList<int, 2, 2> list;
    // appendWith returns the new entry's 1-based number, so the four appends that fit give 1
    // through 4.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(list.appendWith([](int& e) { e = 1; }), static_cast<std::size_t>(i));
    // The fifth append gets 0, the refusal, and its callback's value is never seen.
    EXPECT_EQ(list.appendWith([](int& e) { e = 1; }), 0u);
    list.clear();
    EXPECT_EQ(list.size(), 0u);
    // After clear the numbering starts again at 1.
    EXPECT_EQ(list.appendWith([](int& e) { e = 5; }), 1u);
    EXPECT_EQ(list.at(1), 5);
}

// A reader on another thread sees every published entry complete while the
// writer appends: each entry's text was written before the count grew.
TEST(StableList, ReaderSeesCompleteEntriesWhileAppending) {
    StableList<std::string, 8, 64> list;
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!done.load()) {
            // The count is read once per sweep, and only entries up to it are read, because later
            // ones may still be in the middle of being written.
            const std::size_t n = list.size();
            for (std::size_t i = 1; i <= n; ++i) {
                if (list.at(i) != "title " + std::to_string(i)) ++bad;
            }
        }
    });
    for (int i = 1; i <= 400; ++i) list.appendWith([i](std::string& s) { s = "title " + std::to_string(i); });
    done = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST(CursorSignature, IsSetOnceAndKept) {
    ProcessState state;
    EXPECT_TRUE(state.cursorSignature.empty());
    EXPECT_TRUE(state.cursorSignature.bytes().empty());
    // The second set is ignored, as the check on the bytes shows.
    state.cursorSignature.set({1, 2, 3, 4, 5, 6});
    state.cursorSignature.set({9, 9, 9, 9, 9, 9});
    EXPECT_FALSE(state.cursorSignature.empty());
    EXPECT_EQ(state.cursorSignature.bytes(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(ProcessState, StartsEmptyAndClearsTheRunLists) {
    ProcessState state;
    for (const auto& b : state.fishSelection) EXPECT_EQ(b.load(), 0);
    EXPECT_TRUE(state.gameWindowList.empty());
    state.gameWindowList.appendWith([](auto& e) { e.store(42); });
    state.teamTitleList.appendWith([](std::string& s) { s = "t"; });
    state.teamReadyFlags.appendWith([](auto& e) { e.store(0); });
    state.clearRunLists();
    EXPECT_TRUE(state.gameWindowList.empty());
    EXPECT_TRUE(state.teamTitleList.empty());
    EXPECT_TRUE(state.teamReadyFlags.empty());
    state.runDirectory = "C:\\games\\fr";
    // The separator added is '/' even after a backslash path, and the file name is compared in the
    // bytes testing::gbk gives for it.
    EXPECT_EQ(settingsFilePath(state), "C:\\games\\fr/" + testing::gbk("配置.ini"));
}

}  // namespace
}  // namespace fr
