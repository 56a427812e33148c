/*
 * Turns the worker's panel choices into cursor steering and clicks on its game window, made in
 * request order by click threads. Each window has a ticket pair in actionOrders: queueAction takes
 * nextTicket, and runQueuedAction waits until serving reaches that ticket, claims the window's
 * cursorBusyFlags entry, steers and clicks, then passes the turn. takeCursor waits until serving
 * catches up before the worker moves the cursor itself. actionDoneCounters counts the current
 * round's finished actions, including requests that needed no click, and beginRound restarts it.
 * readPanelStates reads toggleAState, toggleBState and selectorState from pixels.
 */
#include "automation/panel_actions.h"

#include <atomic>
#include <utility>

#include "automation/fishing_worker.h"
#include "game/cursor_steering.h"
#include "game/input.h"
#include "game/le_bytes.h"
#include "game/packed_byte_sets.h"

namespace fr {

namespace {

// Poll interval for both the turn wait and the busy-flag wait.
constexpr int kBusyPollMs = 50;

// The states that each action brings about: toggles flip, the selector takes
// the clicked button.
std::int32_t actionOfType(PanelStateType type) {
    if (type == 1 || type == 2) return kToggleAButton;
    if (type == 3 || type == 4) return kToggleBButton;
    return kSelectorLeft + (type - 5);
}

// The result dialog counts as shown only when all four points have this colour.
constexpr ColourTriple kResultDialogColour{64, 32, 8};
constexpr std::array<Point, 4> kResultDialogPixels{{{222, 111}, {290, 111}, {385, 111}, {415, 111}}};
// Colour of the selector's mark, looked for at y 203 under the button that is set.
constexpr ColourTriple kSelectorMarker{56, 24, 128};

// Clears the window's busy flag when a click thread ends, also when a stop
// unwinds it in the middle of steering.
class BusyClaim {
public:
    // Does not set the flag: the caller has already won it from 0 to 1, and this object only
    // clears it.
    explicit BusyClaim(std::atomic<std::int32_t>& flag) : flag_(flag) {}
    ~BusyClaim() { flag_.store(0); }
    BusyClaim(const BusyClaim&) = delete;
    BusyClaim& operator=(const BusyClaim&) = delete;

private:
    std::atomic<std::int32_t>& flag_;
};

}  // namespace

// The toggle boxes move with panelTop, while the selector buttons sit at a fixed y of 202. Worked:
// with panelTop 100, toggle A is centred at (600, 158), 3 wide and 6 high each way. Any unknown
// action gets the right selector box.
ButtonBox panelButtonBox(std::int32_t action, std::int32_t panelTop) {
    switch (action) {
        case kToggleAButton:
            return {600, panelTop + 58, 3, 6};
        case kToggleBButton:
            return {576, panelTop + 47, 7, 7};
        case kSelectorLeft:
            return {416, 202, 8, 4};
        case kSelectorMiddle:
            return {454, 202, 8, 4};
        default:
            return {488, 202, 8, 4};
    }
}

// Block layout: a 4-byte total size, which counts itself, followed by the packed list of three
// values. A 30-byte packed list gives a size field of 34.
std::vector<std::uint8_t> buildActionThreadBlock(std::int32_t workerIndex, std::int32_t action, std::int32_t panelTop) {
    const Bytes packed = packByteSetArray({int32Element(workerIndex), int32Element(action), int32Element(panelTop)});
    std::vector<std::uint8_t> block;
    block.reserve(packed.size() + 4);
    const Bytes size = int32Element(static_cast<std::int32_t>(packed.size() + 4));
    block.insert(block.end(), size.begin(), size.end());
    block.insert(block.end(), packed.begin(), packed.end());
    return block;
}

std::optional<ActionRequest> readActionThreadBlock(const std::vector<std::uint8_t>& block) {
    if (block.size() < 4) return std::nullopt;
    const std::int32_t n = elementToInt32(std::span<const std::uint8_t>(block.data(), 4));
    // A size smaller than its own 4 bytes, or one reaching past the block, is refused; bytes after
    // the size are ignored.
    if (n < 4 || static_cast<std::size_t>(n) > block.size()) return std::nullopt;
    std::vector<Bytes> list;
    unpackByteSetArray(std::span<const std::uint8_t>(block.data() + 4, static_cast<std::size_t>(n) - 4), list);
    // Anything other than exactly three elements is refused.
    if (list.size() != 3) return std::nullopt;
    return ActionRequest{elementToInt32(list[0]), elementToInt32(list[1]), elementToInt32(list[2])};
}

// Columns 12 + 127k for k from 0 to 4; each has two signatures of three points, given as x, dy
// below viewTop, blue, green and red. Any other column has none.
std::optional<std::array<IdleSignature, 2>> ownSpotIdleSignatures(std::int32_t columnX) {
    switch (columnX) {
        case 12:
            return std::array<IdleSignature, 2>{
                {{{{38, 105, 48, 112, 120}, {38, 110, 40, 112, 128}, {38, 115, 40, 112, 128}}},
                 {{{35, 200, 16, 124, 136}, {35, 205, 16, 128, 136}, {35, 210, 16, 128, 136}}}}};
        case 139:
            return std::array<IdleSignature, 2>{
                {{{{229, 128, 24, 68, 72}, {228, 133, 24, 68, 72}, {226, 137, 24, 68, 72}}},
                 {{{204, 210, 16, 80, 88}, {203, 215, 24, 100, 112}, {201, 220, 8, 80, 80}}}}};
        case 266:
            return std::array<IdleSignature, 2>{
                {{{{314, 20, 16, 40, 48}, {314, 25, 32, 48, 40}, {314, 30, 24, 60, 48}}},
                 {{{316, 180, 24, 88, 88}, {316, 185, 24, 88, 88}, {316, 190, 56, 128, 152}}}}};
        case 393:
            return std::array<IdleSignature, 2>{
                {{{{471, 56, 32, 60, 64}, {471, 61, 32, 72, 80}, {470, 63, 48, 100, 112}}},
                 {{{455, 220, 8, 80, 80}, {455, 225, 16, 88, 88}, {455, 230, 56, 116, 120}}}}};
        case 520:
            return std::array<IdleSignature, 2>{
                {{{{589, 110, 40, 88, 96}, {588, 115, 40, 88, 96}, {587, 120, 24, 88, 96}}},
                 {{{574, 210, 16, 96, 96}, {573, 215, 16, 88, 88}, {573, 220, 16, 104, 104}}}}};
        default:
            return std::nullopt;
    }
}

void runQueuedAction(Platform& p, AutomationState& state, std::int32_t workerIndex, QueuedAction what,
                     std::vector<std::uint8_t> block, std::uint32_t ticket, std::int32_t round) {
    std::optional<ActionRequest> request;
    if (what != QueuedAction::ClickOnly) {
        request = readActionThreadBlock(block);
        block.clear();  // the thread owns the block and frees it once read
    }
    const auto i = static_cast<std::size_t>(workerIndex);
    auto& order = state.actionOrders.at(i);
    // The window's actions take effect in the order they were requested.
    while (order.serving.load(std::memory_order_acquire) != ticket) p.sleep(kBusyPollMs);
    // Serving advances on every exit, including the early return below, so later tickets of the
    // window are never left waiting.
    struct PassTurn {
        std::atomic<std::uint32_t>& serving;
        ~PassTurn() { serving.fetch_add(1, std::memory_order_acq_rel); }
    } passTurn{order.serving};
    // An unreadable block makes no click and is not counted.
    if (what != QueuedAction::ClickOnly && !request) return;

    auto& busy = state.cursorBusyFlags.at(i);
    // compare_exchange_strong writes the current value into expected on failure, so expected is
    // reset to 0 before each try.
    for (std::int32_t expected = 0; !busy.compare_exchange_strong(expected, 1); expected = 0) p.sleep(kBusyPollMs);
    bool done = true;
    {
        // The claim ends at the close of this scope, so the busy flag is free before the action is
        // counted.
        BusyClaim claim(busy);
        const WindowHandle window = state.gameWindowList.at(i).load();
        const DeviceContext dc = state.windowDcList.at(i).load();
        if (what != QueuedAction::ClickOnly) {
            // Press steers and clicks, Hover only steers, and ClickOnly clicks wherever the cursor
            // already stands.
            const ButtonBox box = panelButtonBox(request->action, request->panelTop);
            done = moveCursorIntoBox(p, state.cursorSignature.bytes(), window, dc, box.x, box.y, box.halfWidth,
                                     box.halfHeight);
        }
        // A steering that failed clicks nothing: the round's screen checks
        // decide what comes next.
        if (done && what != QueuedAction::Hover) clickAtCursor(p, window, MouseMessageKind::LeftClick);
    }
    // Counted only when no new round began since the request, so an action of an earlier round
    // that finishes late does not count toward the new one; a failed steering still counts.
    if (order.round.load(std::memory_order_acquire) == round) state.actionDoneCounters.at(i).fetch_add(1);
}

// --- FishingWorker's panel operations --------------------------------------

void FishingWorker::startActionThread(std::int32_t action, std::int32_t hoverOnly) {
    queueAction(hoverOnly != 0 ? QueuedAction::Hover : QueuedAction::Press, action);
}

void FishingWorker::queueAction(QueuedAction what, std::int32_t action) {
    AutomationState& state = context().state;
    const auto i = static_cast<std::size_t>(workerIndex);
    auto& order = state.actionOrders.at(i);
    // The ticket is taken here on the worker's thread, so the order is the order of requests even
    // if the threads start out of order.
    const std::uint32_t ticket = order.nextTicket.fetch_add(1, std::memory_order_acq_rel);
    const std::int32_t round = order.round.load(std::memory_order_acquire);
    std::vector<std::uint8_t> block;
    if (what != QueuedAction::ClickOnly) block = buildActionThreadBlock(workerIndex, action, panelTop);
    Platform& p = platform();
    const std::int32_t index = workerIndex;
    AutomationRun* run = state.run.get();
    // The lambda holds its own copy of the block, and mutable lets it move that copy on.
    auto body = [&p, &state, index, what, block, ticket, round]() mutable {
        runQueuedAction(p, state, index, what, std::move(block), ticket, round);
    };
    if (run != nullptr && run->startWorkerThread(workerIndex, body)) return;
    // No thread could be started: the action is made here, in its turn, so
    // it is still counted.
    body();
}

// The member updated is toggleAState for types up to 2, toggleBState for 3 and 4, and
// selectorState from 5 on.
void FishingWorker::pressActionButton(PanelStateType type) {
    AutomationState& state = context().state;
    auto& counter = state.actionDoneCounters.at(static_cast<std::size_t>(workerIndex));
    const bool selector = type >= 5;
    std::uint8_t& member = type <= 2 ? toggleAState : (type <= 4 ? toggleBState : selectorState);
    // Already in the wanted state, as when toggleAState is 2 and type is 2: counted at once with
    // no click.
    if (type == member) {
        counter.fetch_add(1);
        return;
    }
    if (selector) member = static_cast<std::uint8_t>(type);
    // The cursor already stands on this button from an earlier hover, so a click alone is enough.
    if (type == hoveredType) {
        clickParkedCursor();
        hoveredType = 0;
    } else {
        startActionThread(actionOfType(type), 0);
    }
    // The stored state is the one requested; the click may still be pending on a thread.
    member = static_cast<std::uint8_t>(type);
}

void FishingWorker::clickParkedCursor() {
    AutomationState& state = context().state;
    const auto i = static_cast<std::size_t>(workerIndex);
    auto& order = state.actionOrders.at(i);
    // Nothing of the window pending: the click is made at once, here.
    // Otherwise it waits behind the earlier actions on a thread of its own,
    // so the worker keeps its reading cadence.
    if (order.serving.load(std::memory_order_acquire) == order.nextTicket.load(std::memory_order_acquire)) {
        // Taking and serving a ticket here keeps the pair equal, so takeCursor and later tickets
        // see this click as finished.
        order.nextTicket.fetch_add(1, std::memory_order_acq_rel);
        clickAtCursor(platform(), gameWindow, MouseMessageKind::LeftClick);
        order.serving.fetch_add(1, std::memory_order_acq_rel);
        state.actionDoneCounters.at(i).fetch_add(1);
        return;
    }
    queueAction(QueuedAction::ClickOnly, 0);
}

// Waits for every queued action of the window to be served before the worker moves the cursor
// itself. The hover is dropped because that move leaves the cursor off the hovered button.
void FishingWorker::takeCursor() {
    const AutomationState& state = context().state;
    const auto i = static_cast<std::size_t>(workerIndex);
    // A worker not entered on the run's lists has started no click thread.
    if (i >= 1 && i <= state.actionOrders.size()) {
        const auto& order = state.actionOrders.at(i);
        while (order.serving.load(std::memory_order_acquire) != order.nextTicket.load(std::memory_order_acquire))
            platform().sleep(kBusyPollMs);
    }
    hoveredType = 0;
}

void FishingWorker::hoverActionButton(PanelStateType type) {
    // A selector already on this type is counted with no hover; toggles are always hovered.
    if (type >= 5 && type == selectorState) {
        context().state.actionDoneCounters.at(static_cast<std::size_t>(workerIndex)).fetch_add(1);
        return;
    }
    startActionThread(actionOfType(type), 1);
    // Remembered so that a later press of the same type only needs to click.
    hoveredType = static_cast<std::uint8_t>(type);
}

void FishingWorker::beginRound() {
    AutomationState& state = context().state;
    const auto i = static_cast<std::size_t>(workerIndex);
    // The round is advanced before the counter is zeroed, so an action from the earlier round that
    // finishes in between is no longer counted.
    state.actionOrders.at(i).round.fetch_add(1, std::memory_order_acq_rel);
    state.actionDoneCounters.at(i).store(0);
}

void FishingWorker::castRod() {
    Platform& p = platform();
    takeCursor();
    // Steers into the box 6 pixels each way around (600, panelTop + 20) and clicks only when it
    // got there.
    if (moveCursorIntoBox(p, context().state.cursorSignature.bytes(), gameWindow, gameDc, 600, panelTop + 20, 6, 6))
        clickAtCursor(p, gameWindow, MouseMessageKind::LeftClick);
    p.sleep(100);
    // Sends a move to x 640 at a random height, then waits 500 ms.
    sendMouseMessage(p, gameWindow, 640, p.randomBetween(0, 480), MouseMessageKind::Move);
    p.sleep(500);
}

void FishingWorker::readPanelStates() {
    Platform& p = platform();
    // A toggle whose pixel shows neither known colour keeps its previous state.
    if (pixelMatches(p, gameDc, 607, panelTop + 65, 144, 112, 8))
        toggleAState = 1;
    else if (pixelMatches(p, gameDc, 607, panelTop + 65, 216, 232, 216))
        toggleAState = 2;
    if (pixelMatches(p, gameDc, 574, panelTop + 46, 224, 244, 224))
        toggleBState = 3;
    else if (pixelMatches(p, gameDc, 574, panelTop + 46, 64, 56, 8))
        toggleBState = 4;
    const auto marker = [&](int x) {
        return pixelMatches(p, gameDc, x, 203, kSelectorMarker.blue, kSelectorMarker.green, kSelectorMarker.red);
    };
    // A mark at 416 or 403 means button 5, and with no mark at all 5 is assumed as well.
    if (marker(416) || marker(403))
        selectorState = 5;
    else if (marker(454))
        selectorState = 6;
    else if (marker(488))
        selectorState = 7;
    else
        selectorState = 5;
}

// Returns 0 without touching the cursor unless all four dialog points match; otherwise it clicks
// the box around (253, 359), recasts, and returns 1.
std::int32_t FishingWorker::dismissResultDialog() {
    Platform& p = platform();
    for (const Point& at : kResultDialogPixels) {
        if (!pixelMatches(p, gameDc, at.x, at.y, kResultDialogColour.blue, kResultDialogColour.green,
                          kResultDialogColour.red))
            return 0;
    }
    takeCursor();
    if (moveCursorIntoBox(p, context().state.cursorSignature.bytes(), gameWindow, gameDc, 253, 359, 18, 5))
        clickAtCursor(p, gameWindow, MouseMessageKind::LeftClick);
    castRod();
    return 1;
}

// A signature matches when all three of its points match, checked in order; the first match casts
// and returns 1, and a column with no signatures returns 0.
std::int32_t FishingWorker::castIfOwnSpotIdle() {
    const auto signatures = ownSpotIdleSignatures(columnX);
    if (!signatures) return 0;
    Platform& p = platform();
    for (const IdleSignature& signature : *signatures) {
        bool all = true;
        for (const IdlePoint& point : signature) {
            if (!pixelMatches(p, gameDc, point.x, viewTop + point.dy, point.blue, point.green, point.red)) {
                all = false;
                break;
            }
        }
        if (all) {
            castRod();
            return 1;
        }
    }
    return 0;
}

}  // namespace fr
