/*
 * Recognises the game's panels, dialogs and message boxes by fixed pixel colours, colour runs and
 * BMP templates, and acts on them by steering the game cursor with the shared signature, then
 * clicking or dragging, or by pressing Alt+C. A click follows only a steering that reports
 * success. Keys are sent while holding the shared input lock. Several routines loop without a
 * count until the screen shows the expected change. The sale works with fixed coordinates, so the
 * selling panel must first stand at kPanelAnchor.
 */
#include "game/game_panels.h"

#include <mutex>

#include "game/cursor_steering.h"
#include "game/embedded_data.h"
#include "game/input.h"
#include "game/window_keys.h"
#include "platform/stop.h"

namespace fr {

namespace {

// The virtual-key code of the letter C, pressed together with Alt to close the lower panel.
constexpr int kVkC = 0x43;

bool matches(Platform& p, DeviceContext dc, Point at, ColourTriple c) {
    return pixelMatches(p, dc, at.x, at.y, c.blue, c.green, c.red);
}

// No limit is passed, so on a window where the cursor never shows this keeps restarting until the
// run is stopped.
bool steerIntoBox(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc, Point at, int halfWidth,
                  int halfHeight) {
    return moveCursorIntoBox(p, state.cursorSignature.bytes(), window, dc, at.x, at.y, halfWidth, halfHeight);
}

// Works on copies, since moveCursorTo takes references; with writeBack false the caller's point is
// never changed.
bool steerTo(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc, Point at) {
    int x = at.x;
    int y = at.y;
    return moveCursorTo(p, state.cursorSignature.bytes(), window, dc, x, y, false);
}

// A click lands wherever the game's cursor stands, so none follows a steering
// that did not get there.
bool steerAndClick(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc, Point at, int halfWidth,
                   int halfHeight) {
    if (!steerIntoBox(p, state, window, dc, at, halfWidth, halfHeight)) return false;
    clickAtCursor(p, window, MouseMessageKind::LeftClick);
    return true;
}

// Drags with the left button from one point to another. The button, once
// pressed, is released even where the second steering failed: a held button
// is worse than a drag that ends short, which the caller's next look sees.
void dragBetween(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc, Point from, Point to) {
    if (!steerTo(p, state, window, dc, from)) return;
    dragAtCursor(p, window, [&] { steerTo(p, state, window, dc, to); });
}

// Looks for one pixel of the marker colour, tolerance 2, in the narrow column beside the options;
// the hit's y places option 1.
RunHit findOptionMarker(Platform& p, DeviceContext dc) {
    const std::uint8_t marker[3] = {static_cast<std::uint8_t>(kOptionMarker.blue),
                                    static_cast<std::uint8_t>(kOptionMarker.green),
                                    static_cast<std::uint8_t>(kOptionMarker.red)};
    return findColourSequence(p, dc, kOptionMarkerArea.left, kOptionMarkerArea.top, kOptionMarkerArea.right,
                              kOptionMarkerArea.bottom, PixelRun(marker, 3), 2);
}

// Polls up to ten times, 100 ms apart, for the dialog to go.
bool dialogClosedWithin(Platform& p, DeviceContext dc) {
    for (int i = 0; i < 10; ++i) {
        p.sleep(100);
        if (!isOptionDialogShown(p, dc)) return true;
    }
    return false;
}

// Built once on first use: 309 copies of the border colour as blue, green, red triples, 927 bytes.
const std::vector<std::uint8_t>& messageBorder() {
    static const std::vector<std::uint8_t> run = [] {
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < kMessageBorderPixels; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(kMessageBorderColour.blue));
            bytes.push_back(static_cast<std::uint8_t>(kMessageBorderColour.green));
            bytes.push_back(static_cast<std::uint8_t>(kMessageBorderColour.red));
        }
        return bytes;
    }();
    return run;
}

// Three single-pixel checks, 0, 155 and 310 pixels to the right of the place, rule out most places
// before the full run search.
bool borderPretest(Platform& p, DeviceContext dc, Point at) {
    return matches(p, dc, at, kMessageBorderColour) && matches(p, dc, {at.x + 155, at.y}, kMessageBorderColour) &&
           matches(p, dc, {at.x + 310, at.y}, kMessageBorderColour);
}

// Whether the picture shows with its top-left pixel exactly at (x, y).
bool pictureAt(Platform& p, DeviceContext dc, BmpTemplate picture, int x, int y) {
    // The search rectangle is exactly w x h from (x, y), right and bottom exclusive, so the only
    // placement that can match has its corner at (x, y).
    if (picture.size() < kBmpHeaderSize) return false;
    const int w = readLe32(picture, 18);
    const int h = readLe32(picture, 22);
    int fx = -1;
    int fy = -1;
    return findBitmap(p, dc, x, y, x + w, y + h, picture, 3, fx, fy) && fx == x && fy == y;
}

}  // namespace

PixelRun panelTitlePattern() {
    return embedded::panelTitleStrip();
}

BmpTemplate fishItemPicture(int fish) {
    return embedded::fishItemBmp(fish);
}

bool isLowerPanelShown(Platform& p, DeviceContext dc) {
    // The three-pixel signature on rows 418 to 420 at either column 328 or column 456 counts as
    // the panel.
    for (int x : kLowerPanelColumns)
        if (signatureMatches(p, dc, lowerPanelSignature(x))) return true;
    return false;
}

bool closePanel(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc, int maxPresses) {
    // Each round checks for a stop, then for the panel, then the press budget: with maxPresses 5
    // the fifth press still gets its second of watching, and false comes only when the panel
    // remains at the following check.
    for (int presses = 0;; ++presses) {
        throwIfStopped();
        if (!isLowerPanelShown(p, dc)) return true;
        if (maxPresses > 0 && presses >= maxPresses) return false;
        {
            // The lock keeps the foreground switch and the chord together, so no other thread's
            // simulated input falls between them; keys go only if the window came forward.
            std::lock_guard<Lock> hold(state.inputLock);
            if (bringToForegroundForKeys(p, window)) pressKeyChord(p, kVkAlt, kVkC);
        }
        for (int i = 0; i < 10; ++i) {
            if (!isLowerPanelShown(p, dc)) return true;
            p.sleep(100);
        }
    }
}

bool isOptionDialogShown(Platform& p, DeviceContext dc) {
    for (int left : kDialogMarkLefts) {
        if (matches(p, dc, {left, kDialogMarkRow}, kDialogMark) &&
            matches(p, dc, {left + 10, kDialogMarkRow}, kDialogMark) &&
            matches(p, dc, {left + 20, kDialogMarkRow}, kDialogMark))
            return true;
    }
    return false;
}

int chooseDialogOption(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc, int n) {
    const RunHit marker = findOptionMarker(p, dc);
    if (marker.found) {
        // Options stack upwards from the marker, 16 px apart: marker at y 370 and n = 2 give 370 -
        // 6 - 16 = 348, clicked within 11 x 4 px of (84, 348).
        const Point target{kOptionX, marker.y - 6 - kOptionPitch * (n - 1)};
        // A failed steering skips the click but still waits for the dialog; nothing but its
        // closing, or a stop, ends the loop.
        for (;;) {
            if (steerIntoBox(p, state, window, dc, target, 11, 4))
                lockedClickAtCursor(p, state.inputLock, window, MouseMessageKind::LeftClick);
            if (dialogClosedWithin(p, dc)) return 1;
        }
    }
    // Without a marker, the mouse is moved straight to the fixed point, without steering, and
    // clicked until the dialog goes.
    for (;;) {
        sendMouseMessage(p, window, kNoOptionClick.x, kNoOptionClick.y, MouseMessageKind::Move);
        p.sleep(100);
        lockedClickAtCursor(p, state.inputLock, window, MouseMessageKind::LeftClick);
        if (dialogClosedWithin(p, dc)) return 0;
    }
}

int dragPanelToAnchor(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc) {
    const PixelRun title = panelTitlePattern();
    for (;;) {
        // The window reaches 50 px around the anchor: x from 201 to 438, y from 67 to 168.
        const RunHit hit = findColourSequence(p, dc, kPanelAnchor.x - kPanelReach, kPanelAnchor.y - kPanelReach,
                                              kPanelAnchor.x + kPanelTitlePixels + kPanelReach,
                                              kPanelAnchor.y + 1 + kPanelReach, title, 2);
        if (!hit.found) return 0;
        if (hit.x == kPanelAnchor.x && hit.y == kPanelAnchor.y) return 1;
        // The grab point, 40 to 60 px left of the strip and up to 3 px lower, moves by exactly the
        // strip's offset from the anchor, so a full drag ends with the strip at the anchor; the
        // loop then checks again.
        const int dx = p.randomBetween(40, 60);
        const int dy = p.randomBetween(0, 3);
        dragBetween(p, state, window, dc, {hit.x - dx, hit.y + dy}, {kPanelAnchor.x - dx, kPanelAnchor.y + dy});
        p.sleep(100);
    }
}

void sellMatchingItems(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc, BmpTemplate picture) {
    int k = 0;
    // k advances only when its row shows no match, so a row is searched again after each sale; row
    // 3 spans y 286 to 335.
    while (k < kSaleRows) {
        // Boxes are cleared before each search so that none covers the row.
        dismissMessageBoxes(p, state, window, dc);
        const int top = kSaleRow0.top + kSaleRowPitch * k;
        const int bottom = kSaleRow0.bottom + kSaleRowPitch * k;
        int x = 0;
        int y = 0;
        if (!findBitmap(p, dc, kSaleRow0.left, top, kSaleRow0.right, bottom, picture, 3, x, y)) {
            ++k;
            p.sleep(10);
            continue;
        }
        // Sold again only while the picture still shows at that place: the item
        // that moves up into a sold item's cell may share its corner pixel
        // without being the same kind.
        do {
            // Each step clicks what the one before opened: a step whose
            // steering failed ends the sale of this item.
            if (steerAndClick(p, state, window, dc, {x, y}, 15, 5)) {
                // Both pixels, (84, 373) and (88, 373), must show the test colour for the low
                // control at y 343; otherwise the high one at y 325 is clicked.
                const bool low = matches(p, dc, kSaleControlTest[0], kSaleControlTestColour) &&
                                 matches(p, dc, kSaleControlTest[1], kSaleControlTestColour);
                if (steerAndClick(p, state, window, dc, low ? kSaleControlLow : kSaleControlHigh, 20, 4)) {
                    p.sleep(50);
                    steerAndClick(p, state, window, dc, kSaleConfirm, 15, 4);
                }
            }
            p.sleep(200);
            dismissMessageBoxes(p, state, window, dc);
            // The cursor is sent to (0, 0), away from the rows, before pictureAt looks at the cell
            // again.
            sendMouseMessage(p, window, 0, 0, MouseMessageKind::Move);
            p.sleep(100);
        } while (pictureAt(p, dc, picture, x, y));
        p.sleep(10);
    }
}

// Tries the nine places, from (324, 341) to (164, 181) in 20 px steps up and left. found is set
// for a box that was seen, even when its click was not made.
int dismissMessageBoxes(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc) {
    int found = 0;
    const std::vector<std::uint8_t>& border = messageBorder();
    for (int i = 0; i < kMessageBoxPlaces; ++i) {
        const Point at = messageBoxPlace(i);
        if (!borderPretest(p, dc, at)) continue;
        if (!findColourSequence(p, dc, at.x, at.y, at.x + 310, at.y + 1, border, 2).found) continue;
        found = 1;
        // Aims 19 px below the border's middle within 100 x 10 px, and clicks only if the border
        // still shows after the steering, since the box may have gone meanwhile.
        if (steerIntoBox(p, state, window, dc, {at.x + 155, at.y + 19}, 100, 10) && borderPretest(p, dc, at))
            clickAtCursor(p, window, MouseMessageKind::LeftClick);
    }
    return found;
}

// After each click, up to ten checks 100 ms apart look for the title strip within reach; the drag
// inside dragPanelToAnchor pulls a moved panel back under the close point before the next click.
void closeAnchoredPanel(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc) {
    for (;;) {
        steerAndClick(p, state, window, dc, kPanelClosePoint, 3, 3);
        for (int i = 0; i < 10; ++i) {
            if (dragPanelToAnchor(p, state, window, dc) == 0) return;
            p.sleep(100);
        }
    }
}

}  // namespace fr
