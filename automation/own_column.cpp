// The worker's own column in the team's fishing view, found by drawing its
// character name in the game's font and comparing it with the five name cells,
// and the fishing panel put in its standard place first so that its buttons
// lie where the click threads expect them.
#include "automation/own_column.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>

#include "automation/async_message.h"
#include "automation/automation_texts.h"
#include "automation/fishing_worker.h"
#include "game/char_masks.h"
#include "game/cursor_steering.h"
#include "game/embedded_data.h"
#include "game/game_windows.h"
#include "game/input.h"
#include "game/packed_pixels.h"
#include "game/recognition_texts.h"

namespace fr {

namespace {

constexpr Point kStripHome{400, 183};
constexpr int kStripPixels = 104;
constexpr int kDragReach = 100;
constexpr int kNameCellTop = 358;
constexpr int kNameCellFirstX = 8;
constexpr int kColumnPitch = 127;
constexpr std::size_t kPaddedNameLength = 12;
constexpr std::uint32_t kRegroupDelayMs = 60000;

}  // namespace

// Unpacked afresh each time the panel is aligned.
std::vector<std::uint8_t> fishingPanelStrip() {
    return unpackPixelData(embedded::fishingPanelStripPacked());
}

std::vector<std::uint8_t> captureColourMask(Platform& p, DeviceContext dc, int x, int y, int width, int height,
                                            ColorRef colour, int tolerance) {
    const ColourTriple want = splitColour(colour);
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0), 0);
    std::vector<ColorRef> pixels;
    p.readPixels(dc, Rect{x, y, x + width, y + height}, pixels);
    if (pixels.size() != mask.size()) return mask;
    std::size_t k = 0;
    // The mask runs from the block's bottom row up.
    for (int row = height - 1; row >= 0; --row) {
        for (int col = 0; col < width; ++col) {
            const ColourTriple got = splitColour(pixels[static_cast<std::size_t>(row * width + col)]);
            const bool match = std::abs(got.blue - want.blue) <= tolerance &&
                               std::abs(got.green - want.green) <= tolerance &&
                               std::abs(got.red - want.red) <= tolerance;
            mask[k++] = match ? 1 : 0;
        }
    }
    return mask;
}

void alignFishingPanel(Platform& p, GameShared& shared, WindowHandle window, DeviceContext dc, std::int32_t panelTop) {
    const std::vector<std::uint8_t> strip = fishingPanelStrip();
    const auto atHome = [&] {
        return findColourSequence(p, dc, kStripHome.x, kStripHome.y, kStripHome.x + kStripPixels, kStripHome.y + 1,
                                  strip, 2)
            .found;
    };
    for (;;) {
        if (atHome()) return;
        // Open the panel at its opening point.
        const int x = p.randomBetween(562, 568);
        const int y = panelTop == 1 ? p.randomBetween(125, 131) : p.randomBetween(36, 42);
        if (moveCursorIntoBox(p, shared.cursorSignature.bytes(), window, dc, x, y, 3, 3))
            clickAtCursor(p, window, MouseMessageKind::LeftClick);
        bool home = false;
        for (int k = 0; k < 10 && !home; ++k) {
            home = atHome();
            if (!home) p.sleep(100);
        }
        if (home) return;
        // Drag by a grab point d right of and above the strip's first pixel.
        for (;;) {
            const RunHit hit =
                findColourSequence(p, dc, kStripHome.x - kDragReach, kStripHome.y - kDragReach,
                                   kStripHome.x + kStripPixels + kDragReach, kStripHome.y + 1 + kDragReach, strip, 2);
            if (!hit.found) break;  // closed or out of reach: open it again
            if (hit.x == kStripHome.x && hit.y == kStripHome.y) return;
            const int d = p.randomBetween(10, 20);
            const auto signature = shared.cursorSignature.bytes();
            int gx = hit.x + d;
            int gy = hit.y - d;
            if (moveCursorTo(p, signature, window, dc, gx, gy, false)) {
                int dx = kStripHome.x + d;
                int dy = kStripHome.y - d;
                dragAtCursor(p, window, [&] { moveCursorTo(p, signature, window, dc, dx, dy, false); });
                sendMouseMessage(p, window, kStripHome.x + d, kStripHome.y - d - p.randomBetween(30, 50),
                                 MouseMessageKind::Move);
            }
            p.sleep(100);
        }
    }
}

std::uint32_t regroupBaseTick(std::uint32_t now) {
    return now + kRegroupDelayMs;
}

std::int32_t FishingWorker::locateOwnColumn() {
    Platform& p = platform();
    AutomationState& state = context().state;
    p.sleep(100);
    takeCursor();  // aligning may open or drag the panel
    alignFishingPanel(p, state, gameWindow, gameDc, panelTop);
    readPanelStates();
    const std::string name = roleNameFromTitle(p, gameWindow);
    if (name.empty()) return 0;
    std::string padded = name;
    if (padded.size() < kPaddedNameLength) padded.resize(kPaddedNameLength, ' ');
    std::vector<std::uint8_t> drawn;
    Size size;
    {
        std::lock_guard<Lock> hold(state.drawPanelLock);
        DrawPanel& panel = context().drawPanel;
        panel.clear();
        drawn = renderCharMask(panel, padded, PanelFont{texts::kFontSong, 9}, true);
        size = panel.size();
    }
    p.sleep(500);
    for (int k = 0; k < 5; ++k) {
        const auto cell = captureColourMask(p, gameDc, kNameCellFirstX + kColumnPitch * k, kNameCellTop, size.width,
                                            size.height, 0, 0);
        if (cell == drawn) {
            columnX = 12 + kColumnPitch * k;
            regroupBaseTick = static_cast<std::int32_t>(fr::regroupBaseTick(p.tickCount()));
            return 1;
        }
    }
    {
        // The box takes the foreground as it comes up: between two of the
        // other workers' key chords, not in one. It comes up over its own
        // window: the warning asks the user to look for a covered fishing
        // window, and in the screen's middle it would cover another.
        std::lock_guard<Lock> hold(state.inputLock);
        showMessageAsync(p, automation_texts::kOwnColumnWarningBefore + name + automation_texts::kOwnColumnWarningAfter,
                         0, nullptr, gameWindow);
    }
    return 0;
}

}  // namespace fr
