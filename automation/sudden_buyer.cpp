// The sudden visitors: the 海 visitor worked through its markers, and the four
// buyers, each asking for one kind of fish that is sold in the selling panel
// when the user allows it and declined otherwise.
#include "automation/sudden_buyer.h"

#include "automation/fishing_worker.h"
#include "game/cursor_steering.h"
#include "game/game_panels.h"
#include "game/input.h"

namespace fr {

namespace {

// The glyphs of the fish's names as the buyers' dialogs write them: 13 rows of
// 13 pixels, top row first, "1" for a pixel in the dialog's colour.
// 河, the start of 河虾 and 河蟹
const char kRiver[] =
    "1100111111111"
    "0010000000010"
    "0000000000010"
    "1000011110010"
    "0100010010010"
    "0100010010010"
    "0001010010010"
    "0010010010010"
    "1010011110010"
    "0100010000010"
    "0100000000010"
    "0100000010010"
    "0100000001100";
// 泥 (泥鳅)
const char kNi[] =
    "0100111111110"
    "0010100000010"
    "0000100000010"
    "1000100000010"
    "0100111111110"
    "0000100000000"
    "0001100100010"
    "0010100100100"
    "1100100101000"
    "0100100110000"
    "0100100100001"
    "0101000100001"
    "0110000011111";
// 虾, after 河
const char kShrimp[] =
    "0010000000000"
    "0010011111111"
    "0010000010000"
    "1111100010000"
    "1010100011000"
    "1010100010100"
    "1010100010010"
    "1111100010010"
    "1010000010000"
    "0010100010000"
    "0011110010000"
    "1110010010000"
    "0000000010000";
// 蟹, after 河
const char kCrab[] =
    "0011110111110"
    "0100100010010"
    "1111110100110"
    "0101010101000"
    "0111110111110"
    "0101010101000"
    "0111111111111"
    "1001001001000"
    "1011111111100"
    "0010001000100"
    "0011111111100"
    "0000001000010"
    "1111111111111";
// 草 (草鱼)
const char kCao[] =
    "0000100010000"
    "1111111111111"
    "0000100010000"
    "0011111111100"
    "0010000000100"
    "0011111111100"
    "0010000000100"
    "0011111111100"
    "0000001000000"
    "1111111111111"
    "0000001000000"
    "0000001000000"
    "0000001000000";
// 鲫 (鲫鱼)
const char kJi[] =
    "0100000000000"
    "0111101110111"
    "1001001010101"
    "1111101110101"
    "1010101010101"
    "1010101010101"
    "1111101110101"
    "1010101000101"
    "1010101100101"
    "1111101010101"
    "0000001110111"
    "0011101010100"
    "1100000000100";
// 沙 (沙丁鱼)
const char kSha[] =
    "0100000010000"
    "0011000010000"
    "0001000010000"
    "1000001010100"
    "0100001010010"
    "0001010010001"
    "0010010010101"
    "0100100010100"
    "1100000011000"
    "0100000010000"
    "0100000100000"
    "0100001000000"
    "0100110000000";
// 对 (对虾)
const char kDui[] =
    "0000000000100"
    "0000000000100"
    "1111100000100"
    "0000101111111"
    "0000100000100"
    "1001000000100"
    "0101001100100"
    "0010000100100"
    "0101000000100"
    "0100100000100"
    "1000100000100"
    "1000000100100"
    "0000000011000";
// 小 (小黄鱼)
const char kXiao[] =
    "0000001000000"
    "0000001000000"
    "0000001000000"
    "0000001000000"
    "0001001001000"
    "0011001000110"
    "0100001000011"
    "1000001000001"
    "0000001000000"
    "0000001000000"
    "0000001000000"
    "0000101000000"
    "0000010000000";
// 大 (大黄鱼)
const char kDa[] =
    "0000001000000"
    "0000001000000"
    "0000001000000"
    "0000001000000"
    "1111111111111"
    "0000001000000"
    "0000010100000"
    "0000010100000"
    "0000100010000"
    "0000100010000"
    "0001000001000"
    "0010000000111"
    "1100000000010";
// 毛 (毛蟹)
const char kMao[] =
    "0000000111100"
    "0111111000000"
    "0000010000000"
    "0000010000000"
    "0000011111000"
    "0111110000000"
    "0000010000000"
    "0000011111110"
    "1111110000000"
    "0000010000000"
    "0000010000001"
    "0000010000001"
    "0000001111111";

// The keys of fish 1 to 10, in the order they are tried.
const std::array<std::string, 10>& fishKeys() {
    static const std::array<std::string, 10> keys{
        kNi, std::string(kRiver) + kShrimp, std::string(kRiver) + kCrab, kCao, kJi, kSha, kDui, kXiao, kDa, kMao,
    };
    return keys;
}

}  // namespace

const std::string kRiverGlyph = kRiver;

std::optional<int> fishOfGlyph(const std::string& glyph) {
    const auto& keys = fishKeys();
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == glyph) return static_cast<int>(i) + 1;
    return std::nullopt;
}

std::int32_t FishingWorker::handleSuddenNpc(std::int32_t line) {
    lastCellMask = captureLineCellMask(3, line);
    const MessageMasks& masks = context().masks;
    Platform& p = platform();
    AutomationState& state = context().state;
    const auto steerInto = [&](Point at, int halfWidth, int halfHeight) {
        return moveCursorIntoBox(p, state.cursorSignature.bytes(), gameWindow, gameDc, at.x, at.y, halfWidth,
                                 halfHeight);
    };

    if (cellMasksEqual(lastCellMask, masks.of(MessageChar::Sea))) {
        // Never waits: the loop comes here with no panel action pending (a
        // round ends with its actions done), so this only forgets the parked
        // button.
        takeCursor();
        // Worked through until a dialog without any of the markers is closed.
        for (;;) {
            if (isOptionDialogShown(p, gameDc)) {
                const SeaOption* option = nullptr;
                for (const SeaOption& o : kSeaOptions) {
                    if (pixelMatches(p, gameDc, o.marker.x, o.marker.y, 0, 0, 248)) {
                        option = &o;
                        break;
                    }
                }
                if (option == nullptr) {
                    sendMouseMessage(p, gameWindow, kSeaCloseMove.x, kSeaCloseMove.y, MouseMessageKind::Move);
                    p.sleep(100);
                    lockedClickAtCursor(p, state.inputLock, gameWindow, MouseMessageKind::LeftClick);
                    return 0;
                }
                if (steerInto(option->centre, option->halfWidth, option->halfHeight))
                    lockedClickAtCursor(p, state.inputLock, gameWindow, MouseMessageKind::LeftClick);
                sendMouseMessage(p, gameWindow, 0, 0, MouseMessageKind::Move);
            }
            p.sleep(100);
        }
    }

    for (const BuyerVisitor& buyer : kBuyers) {
        if (!cellMasksEqual(lastCellMask, masks.of(buyer.announcedBy))) continue;
        // The dialog is answered by a click whatever the fish. Never waits, as
        // for the sea visitor: no panel action is pending here.
        takeCursor();
        const auto read = [&](Point at) {
            return buyer.colour == GlyphColour::Yellow ? readYellowGlyph(at.x, at.y) : readGreenGlyph(at.x, at.y);
        };
        std::string glyph = read(buyer.firstGlyph);
        if (glyph == kRiverGlyph) glyph += read(buyer.secondGlyph);
        const std::int32_t sold = sellRequestedFish(glyph, buyer.buyerBase);
        if (sold == 0) chooseDialogOption(p, state, gameWindow, gameDc, 1);
        return sold;
    }
    return 0;
}

std::int32_t FishingWorker::sellRequestedFish(const std::string& glyph, std::int32_t buyerBase) {
    const std::optional<int> fish = fishOfGlyph(glyph);
    if (!fish) return 0;
    AutomationState& state = context().state;
    const std::size_t selection = static_cast<std::size_t>(buyerBase + *fish - 1);
    if (selection >= state.fishSelection.size() || state.fishSelection[selection].load() != 2) return 0;
    int itemClicks = 0;
    for (const BuyerVisitor& buyer : kBuyers)
        if (buyer.buyerBase == buyerBase) itemClicks = buyer.itemClicks;
    if (itemClicks == 0) return 0;  // not one of the buyers

    Platform& p = platform();
    takeCursor();
    const auto steerInto = [&](Point at, int halfWidth, int halfHeight) {
        return moveCursorIntoBox(p, state.cursorSignature.bytes(), gameWindow, gameDc, at.x, at.y, halfWidth,
                                 halfHeight);
    };

    // Option 2 opens the selling panel; a panel that never comes is found
    // missing by the search below.
    for (int i = 0; i < kOpenPanelTries; ++i) {
        if (isOptionDialogShown(p, gameDc)) {
            chooseDialogOption(p, state, gameWindow, gameDc, 2);
        }
        p.sleep(100);
        if (dragPanelToAnchor(p, state, gameWindow, gameDc) == 1) break;
        p.sleep(100);
    }

    const BmpTemplate picture = fishItemPicture(*fish);
    int x = 0;
    int y = 0;
    bool found = false;
    for (int k = 0; k < kSaleRows && !found; ++k) {
        found = findBitmap(p, gameDc, kSaleRow0.left, kSaleRow0.top + kSaleRowPitch * k, kSaleRow0.right,
                           kSaleRow0.bottom + kSaleRowPitch * k, picture, 3, x, y);
    }
    if (!found) {
        closeAnchoredPanel(p, state, gameWindow, gameDc);
        return 0;
    }

    // The buyer may take more than one: sold again at the same place while the panel stays.
    do {
        if (steerInto({x, y}, kItemHalfWidth, kItemHalfHeight)) {
            for (int i = 0; i < itemClicks; ++i) clickAtCursor(p, gameWindow, MouseMessageKind::LeftClick);
            const bool low =
                pixelMatches(p, gameDc, kSaleControlTest[0].x, kSaleControlTest[0].y, kSaleControlTestColour.blue,
                             kSaleControlTestColour.green, kSaleControlTestColour.red) &&
                pixelMatches(p, gameDc, kSaleControlTest[1].x, kSaleControlTest[1].y, kSaleControlTestColour.blue,
                             kSaleControlTestColour.green, kSaleControlTestColour.red);
            const Point control = low ? kSaleControlLow : kSaleControlHigh;
            // The sale control without the item's clicks would sell nothing.
            if (steerInto(control, 20, 4)) clickAtCursor(p, gameWindow, MouseMessageKind::LeftClick);
        }
        p.sleep(500);
    } while (dragPanelToAnchor(p, state, gameWindow, gameDc) == 1);

    for (int i = 0; i < kAfterSalePolls; ++i) {
        if (isOptionDialogShown(p, gameDc)) {
            chooseDialogOption(p, state, gameWindow, gameDc, 1);
            break;
        }
        p.sleep(100);
    }
    return 1;
}

}  // namespace fr
