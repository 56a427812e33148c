// The fish selection's storage rules: which byte a buyer's tick lands in.
#include "shell/fish_selection.h"

#include <gtest/gtest.h>

namespace fr {
namespace {

// These numbers are the b in the byte formula 10b + k, so the palace steward's fish take bytes 31
// to 40.
enum Buyer { kBigMouthBear = 0, kRichMansServant = 1, kMinistersServant = 2, kPalaceSteward = 3 };
enum Fish { kLoach = 1, kRiverCrab = 3 };

// Fish kinds count from 1, so kind k sets row entry k - 1; ticksOf({3}) ticks only entry 2.
FishRow ticksOf(std::initializer_list<int> fishKinds) {
    FishRow row{};
    for (int k : fishKinds) row[static_cast<std::size_t>(k - 1)] = true;
    return row;
}

TEST(FishSelection, TheDefaultTicksNothingForAnyBuyer) {
    FishSelection selection;
    setFishSelection(selection, fishSelectionFromValue({}));
    // An all-false FishRow means no fish is ticked for that buyer.
    for (int b = 0; b < kBuyerCount; ++b) EXPECT_EQ(showNpcFishSelection(selection, b), FishRow{}) << b;
}

TEST(FishSelection, ATickLandsInByteTenBPlusKOfItsBuyerOnly) {
    FishSelection selection;
    setFishSelection(selection, fishSelectionFromValue({}));
    // Ticking the river crab while the rich man's servant is shown, then
    // opening the list (store) and choosing the palace steward (show).
    storeNpcFishSelection(selection, kRichMansServant, ticksOf({kRiverCrab}));
    EXPECT_EQ(showNpcFishSelection(selection, kPalaceSteward), FishRow{});
    const std::string bytes = fishSelectionValue(selection);
    // With b = 1 and k = 3, 10·1 + 3 = 13, so every byte but entry 13 must stay 1 (not sold) and
    // entry 13 becomes 2.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Entry 13, counted from 1.
        EXPECT_EQ(bytes[i], i == 12 ? 2 : 1) << "entry " << i + 1;
    }
    EXPECT_TRUE(buyerGetsFish(selection, kRichMansServant, kRiverCrab));
    EXPECT_FALSE(buyerGetsFish(selection, kBigMouthBear, kRiverCrab));
    // Choosing the same buyer again stores and shows the same row.
    storeNpcFishSelection(selection, kRichMansServant, *showNpcFishSelection(selection, kRichMansServant));
    EXPECT_EQ(showNpcFishSelection(selection, kRichMansServant), ticksOf({kRiverCrab}));
}

TEST(FishSelection, AStoredValueShowsOnlyItsBuyersTicks) {
    // Forty bytes hold four buyers times ten fish. Byte 21 is 10·2 + 1, the ministers' servant's
    // loach.
    std::string value(40, '\x01');
    value[20] = '\x02';  // byte 21: the ministers' servant's loach
    FishSelection selection;
    setFishSelection(selection, fishSelectionFromValue(value));
    for (int b = 0; b < kBuyerCount; ++b) {
        EXPECT_EQ(showNpcFishSelection(selection, b), b == kMinistersServant ? ticksOf({kLoach}) : FishRow{}) << b;
    }
    // Reading the bytes back gives the stored value unchanged.
    EXPECT_EQ(fishSelectionValue(selection), value);
}

TEST(FishSelection, OnlyTwoMeansSell) {
    std::string value(40, '\x01');
    // Bytes 0 and 3 are neither sell nor not-sell, and both must read as unticked, so only fish 3
    // shows.
    value[0] = '\x00';
    value[1] = '\x03';
    value[2] = '\x02';
    FishSelection selection;
    setFishSelection(selection, fishSelectionFromValue(value));
    EXPECT_EQ(showNpcFishSelection(selection, kBigMouthBear), ticksOf({3}));
}

TEST(FishSelection, WithoutAChosenBuyerNothingIsReadOrWritten) {
    FishSelection selection;
    setFishSelection(selection, fishSelectionFromValue({}));
    // -1, 4 and 1000 lie outside the buyers 0 to 3. Show, store and buyerGetsFish must each refuse
    // them.
    for (int buyer : {-1, 4, 1000}) {
        EXPECT_FALSE(showNpcFishSelection(selection, buyer).has_value()) << buyer;
        storeNpcFishSelection(selection, buyer, ticksOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        EXPECT_FALSE(buyerGetsFish(selection, buyer, 1)) << buyer;
    }
    EXPECT_EQ(fishSelectionValue(selection), std::string(40, '\x01'));
    // Fish kinds run 1 to 10, so kinds 0 and 11 are never sold.
    EXPECT_FALSE(buyerGetsFish(selection, 0, 0));
    EXPECT_FALSE(buyerGetsFish(selection, 0, 11));
}

TEST(FishSelection, StoredValuesOfEveryLength) {
    const struct {
        std::string value;
        std::string bytes;
    } cases[] = {
        {"", std::string(40, '\x01')},
        {"\x02\x02", "\x02\x02" + std::string(38, '\x01')},
        {std::string(45, '\x02'), std::string(40, '\x02')},
    };
    for (const auto& c : cases) {
        const FishSelectionBytes bytes = fishSelectionFromValue(c.value);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes) << c.value.size();
    }
}

}  // namespace
}  // namespace fr
