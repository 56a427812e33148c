// Simulated mouse and keys. Mouse messages go straight to the named window
// (it need not be in the foreground, and disabled windows get them too); keys
// go through the global keyboard input to whatever window has the keyboard, so
// a caller that presses keys for a game window brings it to the foreground
// first and holds inputLock until its last key is up.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/lock.h"
#include "platform/platform.h"

namespace fr {

enum class MouseMessageKind {
    Move = 0,
    LeftDown = 1,
    LeftUp = 2,
    LeftClick = 3,
    RightDown = 4,
    RightUp = 5,
    RightClick = 6,
    MiddleDown = 7,
    MiddleUp = 8,
    MiddleClick = 9,
    WheelForward = 10,
    WheelBack = 11,
};

inline constexpr std::uint32_t kWmMouseMove = 0x0200;
inline constexpr std::uint32_t kWmLButtonDown = 0x0201;
inline constexpr std::uint32_t kWmLButtonUp = 0x0202;
inline constexpr std::uint32_t kWmRButtonDown = 0x0204;
inline constexpr std::uint32_t kWmRButtonUp = 0x0205;
inline constexpr std::uint32_t kWmMButtonDown = 0x0207;
inline constexpr std::uint32_t kWmMButtonUp = 0x0208;
inline constexpr std::uint32_t kWmMouseWheel = 0x020A;

inline constexpr int kVkTab = 0x09;
inline constexpr int kVkAlt = 0x12;
inline constexpr int kVkF9 = 0x78;

// x in the low word, y in the high word.
inline constexpr std::uint32_t packPoint(int x, int y) {
    return (static_cast<std::uint32_t>(x) & 0xFFFFu) | (static_cast<std::uint32_t>(y) & 0xFFFFu) << 16;
}

// Sends the message or messages of the kind at client (x, y); the wheel kinds
// carry the point moved by (585, 383). True when the window handled every
// message within the platform's bound. A button message that timed out is
// never sent again (it may still be handled later, and a second click would
// flip a toggle back): a click goes on as one the game did not show, and its
// up message is sent all the same so no button stays held.
bool sendMouseMessage(Platform& p, WindowHandle window, int x, int y, MouseMessageKind kind);

// A button action where the game's cursor stands (messages carry (0, 0)):
// LeftClick and RightClick hold the button a random 100 to 150 ms, any other
// kind is sent alone; then 120 ms pass before returning.
void clickAtCursor(Platform& p, WindowHandle window, MouseMessageKind kind);

// A drag where the game's cursor stands: the left button down and 120 ms,
// then steer (which moves the cursor to the drag's end), then the button up
// and 120 ms, as a LeftDown and a LeftUp clickAtCursor around the steering.
// The button comes up also when the steering ends because the run was
// stopped, so a stop never leaves it held.
void dragAtCursor(Platform& p, WindowHandle window, const std::function<void()>& steer);

// A LeftClick or RightClick that first brings the window to the foreground,
// all under inputLock, with fixed 100 ms holds. Any other kind sends nothing.
void lockedClickAtCursor(Platform& p, Lock& inputLock, WindowHandle window, MouseMessageKind kind);

void keyDown(Platform& p, int virtualKey);
void keyUp(Platform& p, int virtualKey);
// Down, a random 20 to 100 ms, up; no wait after.
void keyTap(Platform& p, int virtualKey);
// Modifier down, a gap, a tap of the key, the same gap, modifier up, 100 ms.
// The gap is one random 50 to 100 ms.
void pressKeyChord(Platform& p, int modifierKey, int key);

}  // namespace fr
