/*
 * Finds the game's windows, reads the character name from their titles, and places each one either
 * wholly on the screen or on one of six 640 x 480 tiles. placeGameWindow drives placeOnce, which
 * reads the window corner and the client origin, derives the frame offset, moves the window, then
 * disables it and makes it topmost. After placement, while the shared CursorSignature is still
 * empty, calibrate measures the cursor's colours on this window, and the loop repeats placement
 * and measurement until one succeeds or the time limit passes. Tile placement learns which tiles
 * the other game windows stand on through tileOf and freeTile.
 */
#include "game/game_windows.h"

#include <array>
#include <cstring>

#include "game/game_texts.h"
#include "game/input.h"
#include "game/screen_reading.h"

namespace fr {

namespace {

// Must equal the GBK byte length of kGameTitlePrefix; roleNameFromTitleText compares exactly this
// many leading bytes.
constexpr std::size_t kTitlePrefixLength = 14;
// Game-class windows whose title is shorter than this many bytes are not counted as standing on a
// tile.
constexpr std::size_t kOccupyingTitleLength = 11;
constexpr int kTileCount = 6;
// Screens at least this wide get three tiles per row; narrower ones get two, so tile 3 moves down
// to the second row.
constexpr int kWideScreen = 1920;

// The game cursor's two calibration colours, blue, green, red.
constexpr std::array<std::uint8_t, 6> kCursorCalibrationRun{152, 240, 224, 176, 156, 88};

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// The tile a window stands on, from its client origin and its window top; 0 for none.
int tileOf(Point clientOrigin, int windowTop, bool wide) {
    // The top row is matched on the client origin and the bottom row on the window top, which
    // tilePosition sets to exactly 480. On a narrow screen (0, 480) is tile 3 and (640, 480) is
    // tile 4, while origin (640, 0) is tile 2 on any screen.
    const int ox = clientOrigin.x;
    if (ox == 0 && clientOrigin.y == 0) return 1;
    if (ox == 640 && clientOrigin.y == 0) return 2;
    if (ox == 1280 && clientOrigin.y == 0) return 3;
    if (ox == 0 && windowTop == 480) return wide ? 4 : 3;
    if (ox == 640 && windowTop == 480) return wide ? 5 : 4;
    if (ox == 1280 && windowTop == 480) return 6;
    return 0;
}

// The window position of a tile for a window whose frame offset is (dx, dy).
Point tilePosition(int tile, int dx, int dy, bool wide) {
    // Top-row tiles offset the window by the frame offset so the client origin lands on the tile
    // corner; bottom-row tiles put the window top itself at 480, which is what tileOf looks for.
    // E.g. dx = -8, dy = -31 for tile 2 gives the window (632, -31) and the client origin (640,
    // 0).
    switch (tile) {
        case 1:
            return {dx, dy};
        case 2:
            return {dx + 640, dy};
        case 3:
            return wide ? Point{dx + 1280, dy} : Point{dx, 480};
        case 4:
            return wide ? Point{dx, 480} : Point{dx + 640, 480};
        case 5:
            return {dx + 640, 480};
        default:
            return {dx + 1280, 480};
    }
}

// Other game-class windows mark the tiles they stand on; their client origin
// is estimated with the frame offset of the window being placed.
int freeTile(Platform& p, int dx, int dy, bool wide) {
    // Index 0 collects the windows on no tile, and only 1 to 6 are checked afterwards. The window
    // being placed is also listed, but it reaches here only when tileOf put it on no tile, so it
    // marks index 0 with the same inputs.
    std::array<bool, kTileCount + 1> marked{};
    for (WindowHandle other : p.visibleTopLevelWindows()) {
        if (p.windowClassName(other) != game_texts::kGameWindowClass) continue;
        if (p.windowTitle(other).size() < kOccupyingTitleLength) continue;
        Rect r;
        if (!p.windowRect(other, r)) continue;
        // Each other window's frame offset is taken to be this window's, since only this window's
        // client origin was read.
        marked[static_cast<std::size_t>(tileOf(Point{r.left - dx, r.top - dy}, r.top, wide))] = true;
    }
    for (int tile = 1; tile <= kTileCount; ++tile) {
        if (!marked[static_cast<std::size_t>(tile)]) return tile;
    }
    // All six tiles are taken; placeOnce then leaves the window where it is.
    return 0;
}

void placeOnce(Platform& p, WindowHandle window, DeviceContext dc, int mode) {
    const Size screen = p.displaySize();
    const Size client = getClientSize(p, window);
    Rect rect;
    Point origin;
    // Without both the window rectangle and the client origin, nothing is moved, disabled or made
    // topmost.
    if (!p.windowRect(window, rect) || !p.dcOrigin(dc, origin)) return;
    // Frame offset is the window corner minus the client origin, usually negative: a window left
    // of 92 with its client left at 100 gives dx = -8.
    const int dx = rect.left - origin.x;
    const int dy = rect.top - origin.y;

    // Each correction moves the window at once and waits 100 ms, keeping the other axis's target
    // in to. E.g. screen 1920, client origin x 1500, width 640: the overflow is 220, so a
    // rect.left of 1492 becomes 1272 and the client's right edge lands on 1920.
    if (mode == 0) {
        Point to{rect.left, rect.top};
        const auto move = [&] {
            moveWindowKeepSize(p, window, to.x, to.y);
            p.sleep(100);
        };
        if (origin.x < 0) {
            to.x = dx;
            move();
        }
        if (origin.y < 0) {
            to.y = dy;
            move();
        }
        if (origin.x + client.width > screen.width) {
            to.x = rect.left + screen.width - (origin.x + client.width);
            move();
        }
        if (origin.y + client.height > screen.height) {
            to.y = rect.top + screen.height - (origin.y + client.height);
            move();
        }
    } else {
        const bool wide = screen.width >= kWideScreen;
        // A window already on a tile keeps it; a free tile is looked for only otherwise.
        int tile = tileOf(origin, rect.top, wide);
        if (tile == 0) tile = freeTile(p, dx, dy, wide);
        if (tile != 0) {
            const Point to = tilePosition(tile, dx, dy, wide);
            moveWindowKeepSize(p, window, to.x, to.y);
        }
    }
    // Reached in both modes, also when no tile was free.
    p.enableWindow(window, false);
    setTopmost(p, window);
}

// Moves the game cursor to the client centre (320, 240) by message, gives the game 200 ms to draw
// it, then looks for the calibration colours in a box around that point. The signature stores the
// two pixels as read at the hit rather than the constants, so later searches match the cursor as
// this window draws it.
bool calibrate(Platform& p, CursorSignature& signature, WindowHandle window, DeviceContext dc) {
    sendMouseMessage(p, window, 320, 240, MouseMessageKind::Move);
    p.sleep(200);
    const RunHit hit = findColourSequence(p, dc, 265, 205, 415, 315, kCursorCalibrationRun, 3);
    if (!hit.found) return false;
    const ColourTriple first = readPixelChannels(p, dc, hit.x, hit.y);
    const ColourTriple second = readPixelChannels(p, dc, hit.x + 1, hit.y);
    // A failed check counts as not seen; placeGameWindow then places the window and tries again.
    if (!pixelMatches(p, dc, hit.x, hit.y, 152, 240, 224)) return false;
    signature.set({static_cast<std::uint8_t>(first.blue), static_cast<std::uint8_t>(first.green),
                   static_cast<std::uint8_t>(first.red), static_cast<std::uint8_t>(second.blue),
                   static_cast<std::uint8_t>(second.green), static_cast<std::uint8_t>(second.red)});
    return true;
}

}  // namespace

std::vector<std::string> splitGbk(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    // An empty separator would match at every position, so the whole text is kept as one part
    // instead.
    if (separator.empty()) {
        if (!text.empty()) parts.emplace_back(text);
        return parts;
    }
    std::size_t cut = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // compare clamps at the end of the text, so a separator cut short there does not match.
        // E.g. "a - b - " with " - " gives "a" and "b".
        if (text.compare(i, separator.size(), separator) == 0) {
            parts.emplace_back(text.substr(cut, i - cut));
            i += separator.size();
            cut = i;
        } else if (static_cast<unsigned char>(text[i]) >= 0x80) {
            // A double-byte character is stepped over whole, so its trail byte
            // (乕 is 81 5B) is never taken for "["; a lone lead byte at the
            // end is stepped over without reading past it.
            i += i + 1 < text.size() ? 2 : 1;
        } else {
            ++i;
        }
    }
    if (cut < text.size()) parts.emplace_back(text.substr(cut));
    return parts;
}

// E.g. "梦幻西游ONLINE - S1 - Abc[123]" splits into three parts, and the last one into "Abc" and
// "123]", giving "Abc". A name containing " - " or "[" changes the counts and gives an empty name.
// So does a title ending right after "[", whose empty id part is dropped.
std::string roleNameFromTitleText(std::string_view title) {
    if (title.size() < kTitlePrefixLength ||
        title.substr(0, kTitlePrefixLength) != std::string_view(game_texts::kGameTitlePrefix)) {
        return {};
    }
    const auto parts = splitGbk(title, game_texts::kTitleSeparator);
    if (parts.size() != 3) return {};
    const auto nameAndId = splitGbk(parts[2], "[");
    if (nameAndId.size() != 2) return {};
    return nameAndId[0];
}

std::string roleNameFromTitle(Platform& p, WindowHandle window) {
    return roleNameFromTitleText(p.windowTitle(window));
}

bool isGameWindow(Platform& p, WindowHandle window) {
    if (p.windowClassName(window) != game_texts::kGameWindowClass) return false;
    return startsWith(p.windowTitle(window), game_texts::kGameTitlePrefix);
}

std::vector<WindowHandle> listGameWindows(Platform& p) {
    std::vector<WindowHandle> out;
    for (WindowHandle w : p.visibleTopLevelWindows()) {
        if (isGameWindow(p, w)) out.push_back(w);
    }
    return out;
}

Size getClientSize(Platform& p, WindowHandle window) {
    Rect r;
    if (!p.clientRect(window, r)) return {};
    return Size{r.right, r.bottom};
}

std::vector<WindowHandle> collectThreadWindows(Platform& p, WindowHandle window) {
    return p.threadWindows(p.windowThreadId(window));
}

void setChatWindowVisible(Platform& p, WindowHandle window, bool hide) {
    for (WindowHandle w : collectThreadWindows(p, window)) {
        if (p.windowTitle(w) == game_texts::kChatWindowTitle) {
            p.showWindow(w, !hide);
            return;
        }
    }
}

void hideWindowByHandle(Platform& p, WindowHandle window) {
    p.showWindow(window, false);
}

void showWindowByHandle(Platform& p, WindowHandle window) {
    p.showWindow(window, true);
}

void setTopmost(Platform& p, WindowHandle window) {
    p.setTopmost(window, true);
}

void clearTopmost(Platform& p, WindowHandle window) {
    p.setTopmost(window, false);
}

// Width and height come from the current window rectangle; when it cannot be read, the window is
// not moved.
void moveWindowKeepSize(Platform& p, WindowHandle window, int x, int y) {
    Rect r;
    if (!p.windowRect(window, r)) return;
    p.moveWindow(window, Rect{x, y, x + r.width(), y + r.height()});
}

// Only negative edges are pulled back; a window past the right or bottom of the screen stays where
// it is.
void bringWindowOnScreen(Platform& p, WindowHandle window) {
    clearTopmost(p, window);
    Rect r;
    if (p.windowRect(window, r) && (r.left < 0 || r.top < 0)) {
        moveWindowKeepSize(p, window, r.left < 0 ? 0 : r.left, r.top < 0 ? 0 : r.top);
    }
    p.enableWindow(window, true);
}

// Placement is repeated on every pass, so a window moved while the cursor was not yet seen is put
// back before the next look. Once the signature is set, by this window or an earlier one, one
// placement is all that happens. The elapsed time is an unsigned subtraction, which stays correct
// across a tick-count wraparound.
bool placeGameWindow(Platform& p, CursorSignature& signature, WindowHandle window, DeviceContext dc, int mode) {
    const std::uint32_t start = p.tickCount();
    for (;;) {
        placeOnce(p, window, dc, mode);
        if (!signature.empty()) return true;
        if (calibrate(p, signature, window, dc)) return true;
        if (p.tickCount() - start >= static_cast<std::uint32_t>(kCursorCalibrationLimitMs)) return false;
    }
}

}  // namespace fr
