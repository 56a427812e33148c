// The FishingWorker drives one game window through the team's fishing, on that
// window's worker thread. Its operations call one another through the virtual
// table below, in a fixed order of slots; each is built with the behaviour it
// belongs to (the run loop, the rounds, the panel, the team, the bag, the
// sale), so adding one never reshapes the class.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "automation/automation_state.h"
#include "automation/message_lines.h"
#include "game/screen_reading.h"
#include "platform/draw_panel.h"
#include "platform/platform.h"

namespace fr {

// The state a round asks of a fishing-panel control: 1 and 2 toggle A, 3 and
// 4 toggle B, 5 to 7 the selector's left, middle and right button.
using PanelStateType = std::int32_t;

enum class QueuedAction;

// What a worker reaches beyond its own window; all of it outlives the worker.
// Later work adds its services here.
struct WorkerContext {
    Platform& platform;
    AutomationState& state;
    const MessageMasks& masks;
    DrawPanel& drawPanel;  // the main window's hidden panel, under drawPanelLock
};

class FishingWorker {
public:
    // Every member 0 or empty, as the worker thread creates it.
    explicit FishingWorker(const WorkerContext& context) : ctx_(context) {}
    virtual ~FishingWorker() = default;
    FishingWorker(const FishingWorker&) = delete;
    FishingWorker& operator=(const FishingWorker&) = delete;

    // --- Operations, in the order of their slots ---------------------------
    virtual void runFishingLoop(std::int32_t workerIndex, std::int32_t mapId);
    virtual std::int32_t leaderPrepareFishing(std::int32_t mapId);  // 0 = failure
    virtual std::int32_t syncTeam();                                // 0 = failure
    virtual std::int32_t castIfOwnSpotIdle();                       // 0 = own spot not idle, nothing cast
    virtual void hoverActionButton(PanelStateType type);
    virtual void pressActionButton(PanelStateType type);
    virtual void startActionThread(std::int32_t action, std::int32_t hoverOnly);
    // The round handlers: 0 = the round ended through a regroup that failed.
    virtual std::int32_t roundAfterSeems();
    virtual std::int32_t roundAfterRod();
    virtual std::int32_t roundAfterHook();
    virtual std::int32_t roundAfterStillWater();
    virtual std::int32_t roundAfterFishBelow();
    virtual std::int32_t roundAfterStillWater2();
    virtual std::int32_t roundAfterWaterSurface();
    virtual std::int32_t roundAfterOddFish();
    virtual std::int32_t finishRound();
    virtual void castRod();
    // Cell (column, line) of the worker's own message area; not stored.
    virtual CellMask captureLineCellMask(std::int32_t column, std::int32_t line);
    // The 13 x 13 block at (x, y) in the yellow (0, 252, 248) or green
    // (0, 252, 0) of the game's dialog text, as a GlyphString.
    virtual std::string readYellowGlyph(std::int32_t x, std::int32_t y);
    virtual std::string readGreenGlyph(std::int32_t x, std::int32_t y);
    virtual std::int32_t handleSuddenNpc(std::int32_t line);
    virtual std::int32_t sellRequestedFish(const std::string& glyph, std::int32_t buyerBase);
    virtual std::int32_t useItemFromBag();   // 0 = the item was not found
    virtual std::int32_t locateOwnColumn();  // 0 = failure
    virtual void readPanelStates();
    virtual std::int32_t dismissResultDialog();  // 1 = dismissed

    // Starts a new round of panel actions: the count goes back to 0, and an
    // action of an earlier round that completes later is not counted.
    void beginRound();

    // --- Members, read and written only by the worker's own thread ----------
    WindowHandle gameWindow = 0;
    DeviceContext gameDc = 0;  // every pixel read of the worker goes through it
    std::int32_t firstStepDone = 0;
    std::string windowTitle;
    std::int32_t viewTop = 0;   // y base of the message area and the team view
    std::int32_t panelTop = 0;  // y base of the fishing panel's buttons
    std::int32_t teamIndex = 0;
    std::int32_t leaderIndex = 0;
    std::int32_t workerIndex = 0;
    std::int32_t columnX = 0;  // 12, 139, 266, 393 or 520; 12 is the leader's
    std::uint8_t toggleAState = 0;
    std::uint8_t toggleBState = 0;
    std::uint8_t selectorState = 0;
    std::int32_t regroupBaseTick = 0;
    std::uint8_t fishingMapId = 0;
    std::uint8_t hoveredType = 0;  // 0 = the cursor rests on no button
    CellMask lastCellMask;

protected:
    Platform& platform() const { return ctx_.platform; }
    const WorkerContext& context() const { return ctx_; }

private:
    // The run loop's steps.
    bool firstStep(std::int32_t index, std::int32_t mapId);
    bool firstMessage(std::int32_t mapId);
    void rewardBoxAlarm();
    void helpWithFlashingFish();
    // Cell (column, line) shows the character (captured now); the last
    // captured cell shows it.
    bool cellShows(std::int32_t column, std::int32_t line, MessageChar c);
    bool lastShows(MessageChar c) const;

    // The bag item of the team's preparation: one steered right click (the
    // member's narrow box or the leader's wide one), and its use until the
    // game took it.
    void rightClickBagItem(Point item, bool memberBox);
    void useBagItemFound(Point item, bool memberBox);
    // The flags of the worker's team, from its own entry to the next empty title.
    void clearTeamFlags();

    // Queues a panel action behind the window's earlier ones, on a click
    // thread of the run (on this thread when none can be started).
    void queueAction(QueuedAction what, std::int32_t action);
    // The click of a press whose button the cursor is parked on.
    void clickParkedCursor();
    // Called before the worker moves the game cursor itself. The window's
    // panel actions still pending are carried out first: a click thread and
    // the worker steering at once undo each other's moves, and a thread's
    // click lands wherever the worker left the cursor. And no button counts
    // as parked any more: a press of the parked type would click where the
    // cursor no longer is. The wait is made of platform sleeps, so a stop
    // ends it.
    void takeCursor();

    // The steps the round handlers share (rounds.cpp).
    friend struct RoundSteps;

    WorkerContext ctx_;
};

// --- Screen signatures shared by the run loop, the rounds and the start ----

// The team's marks: all five must match.
inline constexpr SignaturePoint kTeamMarkSignature[] = {
    {366, 45, 224, 252, 248}, {367, 45, 48, 120, 56},   {390, 49, 224, 252, 248},
    {412, 45, 48, 120, 56},   {413, 45, 224, 252, 248},
};

inline constexpr SignaturePoint kRegroupMarkerSignature[] = {
    {420, 36, 200, 236, 240},
    {421, 36, 72, 108, 32},
    {454, 36, 72, 108, 40},
    {455, 36, 200, 236, 240},
};

// 1 when the regroup marker shows, else 0.
std::int32_t isRegroupMarkerShown(Platform& p, DeviceContext dc);

// Both red rod marks, (columnX + 3, viewTop + 391) and (columnX + 14,
// viewTop + 391), show (0, 0, 248).
bool redRodMarksShown(Platform& p, DeviceContext dc, std::int32_t columnX, std::int32_t viewTop);

}  // namespace fr
