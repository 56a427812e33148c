#include "game/cursor_steering.h"

#include <algorithm>
#include <optional>

#include "game/input.h"
#include "game/screen_reading.h"

namespace fr {

namespace {

// The signature's first pixel shows this far right of and below the cursor's point.
constexpr int kSignatureOffset = 16;
constexpr int kFirstCorrectionLimit = 35;

struct Box {
    int halfWidth;
    int halfHeight;
};

// One attempt's outcome: nothing seen (restart), or done with the final mouse point.
struct Attempt {
    bool seen = false;
    Point mouse;
};

std::optional<Point> findCursor(Platform& p, std::span<const std::uint8_t> signature, DeviceContext dc, int left,
                                int top, int right, int bottom, bool clamp) {
    if (clamp) clampRegionToClient(left, top, right, bottom);
    const RunHit hit = findColourSequence(p, dc, left, top, right, bottom, signature, 0);
    if (!hit.found) return std::nullopt;
    return Point{hit.x - kSignatureOffset, hit.y - kSignatureOffset};
}

bool inBox(Point cursor, int x, int y, const Box& box) {
    return cursor.x >= x - box.halfWidth && cursor.x <= x + box.halfWidth && cursor.y >= y - box.halfHeight &&
           cursor.y <= y + box.halfHeight;
}

void moveTo(Platform& p, WindowHandle w, Point to) {
    sendMouseMessage(p, w, to.x, to.y, MouseMessageKind::Move);
}

// The three passes of one attempt. With a box, it stops as soon as the
// cursor is seen inside it; without, it always corrects towards the point.
Attempt steerOnce(Platform& p, std::span<const std::uint8_t> signature, WindowHandle w, DeviceContext dc, int x, int y,
                  const std::optional<Box>& box) {
    const Point start = steeringStartPoint(x, y);
    Point mouse = start;
    moveTo(p, w, mouse);
    p.sleep(100);

    // Pass 1: around the start point; the first correction is cut to 35 px.
    p.sleep(p.randomBetween(30, 50));
    auto cursor = findCursor(p, signature, dc, start.x - 55, start.y - 35, start.x + 95, start.y + 75, true);
    if (!cursor) return {};
    if (box && inBox(*cursor, x, y, *box)) return {true, mouse};
    mouse.x += std::clamp(x - cursor->x, -kFirstCorrectionLimit, kFirstCorrectionLimit);
    mouse.y += std::clamp(y - cursor->y, -kFirstCorrectionLimit, kFirstCorrectionLimit);
    moveTo(p, w, mouse);
    p.sleep(100);

    // Pass 2: relative to the target.
    p.sleep(p.randomBetween(30, 50));
    cursor = findCursor(p, signature, dc, x - 15, y, x + 55, y + 50, true);
    if (!cursor) return {};
    if (box && inBox(*cursor, x, y, *box)) return {true, mouse};
    mouse.x += x - cursor->x;
    mouse.y += y - cursor->y;
    moveTo(p, w, mouse);
    p.sleep(p.randomBetween(130, 150));

    // Pass 3: a small unclamped rectangle right behind the target.
    cursor = findCursor(p, signature, dc, x + 5, y + 5, x + 30, y + 30, false);
    if (!cursor) return {};
    if (box && inBox(*cursor, x, y, *box)) return {true, mouse};
    const Point error{x - cursor->x, y - cursor->y};
    mouse.x += error.x;
    mouse.y += error.y;
    if (!box && error == Point{0, 0}) return {true, mouse};
    moveTo(p, w, mouse);
    p.sleep(100);
    return {true, mouse};
}

// Attempts until one sees the cursor in all its passes; a loop, so an
// unending run of restarts holds constant stack and memory, and each of its
// waits ends it at once when the caller's run is stopped. Nothing when the
// limit ran out first.
std::optional<Point> steer(Platform& p, std::span<const std::uint8_t> signature, WindowHandle w, DeviceContext dc,
                           int x, int y, const std::optional<Box>& box, int limitMs) {
    const std::uint32_t start = p.tickCount();
    for (;;) {
        const Attempt attempt = steerOnce(p, signature, w, dc, x, y, box);
        if (attempt.seen) return attempt.mouse;
        // Unsigned difference: right across the tick count's wrap.
        if (limitMs > 0 && p.tickCount() - start >= static_cast<std::uint32_t>(limitMs)) return std::nullopt;
        const int rx = p.randomBetween(0, 640);
        const int ry = p.randomBetween(0, 480);
        moveTo(p, w, Point{rx, ry});
        p.sleep(p.randomBetween(100, 200));
    }
}

}  // namespace

Point steeringStartPoint(int x, int y) {
    Point s{x, y};
    if (x < 60)
        s.x = x + 40;
    else if (x > 550)
        s.x = x - 40;
    if (y < 50)
        s.y = y + 40;
    else if (y > 400)
        s.y = y - 40;
    return s;
}

bool moveCursorIntoBox(Platform& p, std::span<const std::uint8_t> signature, WindowHandle window, DeviceContext dc,
                       int x, int y, int halfWidth, int halfHeight, int limitMs) {
    if (signature.empty()) return false;
    return steer(p, signature, window, dc, x, y, Box{halfWidth, halfHeight}, limitMs).has_value();
}

bool moveCursorTo(Platform& p, std::span<const std::uint8_t> signature, WindowHandle window, DeviceContext dc, int& x,
                  int& y, bool writeBack, int limitMs) {
    if (signature.empty()) return false;
    const std::optional<Point> mouse = steer(p, signature, window, dc, x, y, std::nullopt, limitMs);
    if (!mouse) return false;
    if (writeBack) {
        x = mouse->x;
        y = mouse->y;
    }
    return true;
}

}  // namespace fr
