// The game clients as windows: which windows are game windows, the character
// name in a title, the chat window, placing a window on the screen or on one
// of six 640 x 480 tiles, and the one measurement of the game cursor's colour
// signature that cursor steering depends on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "game/game_shared.h"

namespace fr {

// How long placeGameWindow keeps trying to see the game cursor before it
// gives up on the window (a covered, minimised or closed window never shows it).
inline constexpr int kCursorCalibrationLimitMs = 3000;

// Splits GBK text at every occurrence of the separator that starts on a
// character boundary: an empty part is kept between two adjacent separators,
// the empty text after the last one is dropped, and empty text gives no parts.
std::vector<std::string> splitGbk(std::string_view text, std::string_view separator);

// The character name in a game window's title ("梦幻西游ONLINE - server -
// name[id]"); empty when the title has another form.
std::string roleNameFromTitleText(std::string_view title);
std::string roleNameFromTitle(Platform& p, WindowHandle window);

// Class "WSGAME" and a title that begins with "梦幻西游ONLINE". The class is
// read first: the title is asked for only of windows of the game's class.
bool isGameWindow(Platform& p, WindowHandle window);
// The visible game windows in enumeration order.
std::vector<WindowHandle> listGameWindows(Platform& p);

// The right and bottom of the client rectangle; (0, 0) for an unknown window.
Size getClientSize(Platform& p, WindowHandle window);

// The top-level windows of the thread that owns the window; a list of the
// caller's own, so listings on several threads never meet.
std::vector<WindowHandle> collectThreadWindows(Platform& p, WindowHandle window);

// Hides (hide true) or shows in normal size the first window titled
// "梦幻西游 聊天窗口" of the game window's thread; nothing when there is none.
void setChatWindowVisible(Platform& p, WindowHandle window, bool hide);

void hideWindowByHandle(Platform& p, WindowHandle window);
void showWindowByHandle(Platform& p, WindowHandle window);
void setTopmost(Platform& p, WindowHandle window);
void clearTopmost(Platform& p, WindowHandle window);
void moveWindowKeepSize(Platform& p, WindowHandle window, int x, int y);

// Not topmost, moved back to 0 on each axis whose edge is negative, enabled.
void bringWindowOnScreen(Platform& p, WindowHandle window);

// Mode 0 moves the window's client area onto the screen; any other mode moves
// the window onto a free tile. The window is then disabled and made topmost,
// and, the first time in the program's run, the game cursor's signature is
// measured on it. False when that measurement did not succeed within
// kCursorCalibrationLimitMs: the signature stays empty and the window must
// not be driven.
bool placeGameWindow(Platform& p, CursorSignature& signature, WindowHandle window, DeviceContext dc, int mode);

}  // namespace fr
