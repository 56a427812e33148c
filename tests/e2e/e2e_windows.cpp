// End to end on a real desktop (wine + Xvfb): gamesim.exe runs three
// simulated game clients; this program, built from fennrake's own game
// interface on the Win32 platform, finds them, reads their names, places them
// on tiles 1 to 3, calibrates the cursor once, steers it, hides and shows a
// chat window, presses a key chord and releases the windows. What the game
// received is checked in gamesim's journal. gamesim runs the "mixed" scenario:
// the second game's cursor shows 50 pixels left of the mouse point and the
// third's follows 80 ms late, so steering has to correct.
//
//   e2e_windows.exe JOURNAL_FILE
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/cursor_steering.h"
#include "game/game_texts.h"
#include "game/game_windows.h"
#include "game/input.h"
#include "game/screen_reading.h"
#include "platform/win32/scoped_win.h"
#include "platform/win32/win32_platform.h"
#include "shell/process_state.h"
#include "sim/sim_texts.h"
#include "tests/e2e/e2e_support.h"

namespace {

using namespace fr;
using e2e::check;

struct Line {
    std::string text;
    bool has(const std::string& s) const { return text.find(s) != std::string::npos; }
    long field(const std::string& key) const {
        const auto at = text.find(key + "=");
        return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + key.size() + 1, nullptr, 0);
    }
    Point cursor() const {
        const auto at = text.find("cursor=");
        Point p{-9999, -9999};
        if (at != std::string::npos) std::sscanf(text.c_str() + at, "cursor=%d,%d", &p.x, &p.y);
        return p;
    }
};

// The journal lines of one window (all windows with 0).
std::vector<Line> journalOf(const char* path, WindowHandle window) {
    std::ifstream in(path);
    std::vector<Line> out;
    std::string line;
    const std::string key = "hwnd=" + std::to_string(window) + " ";
    while (std::getline(in, line)) {
        if (window == 0 || line.rfind(key, 0) == 0) out.push_back(Line{line});
    }
    return out;
}

Point clientOrigin(Platform& p, DeviceContext dc) {
    Point o{-1, -1};
    p.dcOrigin(dc, o);
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const char* journal = argv[1];
    Win32Platform p;
    ProcessState state;

    // 1. Find the three game windows by class and title.
    std::vector<WindowHandle> games;
    for (int i = 0; i < 150 && games.size() < 3; ++i) {
        games = listGameWindows(p);
        if (games.size() < 3) Sleep(100);
    }
    check(games.size() == 3, "three game windows found, got " + std::to_string(games.size()));
    if (games.size() != 3) return 1;

    // 2. Their names, in GBK, in the order gamesim made them.
    std::vector<std::string> names;
    for (WindowHandle w : games) names.push_back(roleNameFromTitle(p, w));
    std::vector<std::string> expected(fr::sim_texts::kDefaultNames, fr::sim_texts::kDefaultNames + 3);
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    check(sorted == expected, "names read from the titles");
    // Place in the order gamesim created them (by name), so tile i gets window i.
    std::sort(games.begin(), games.end(), [&](WindowHandle a, WindowHandle b) {
        const auto ia =
            std::find(fr::sim_texts::kDefaultNames, fr::sim_texts::kDefaultNames + 3, roleNameFromTitle(p, a));
        const auto ib =
            std::find(fr::sim_texts::kDefaultNames, fr::sim_texts::kDefaultNames + 3, roleNameFromTitle(p, b));
        return ia < ib;
    });

    // 3. Place on tiles 1-3; the first placement calibrates the cursor.
    std::vector<DeviceContext> dcs;
    for (std::size_t i = 0; i < games.size(); ++i) {
        const WindowHandle w = games[i];
        check(getClientSize(p, w) == (Size{640, 480}), "client 640 x 480");
        const DeviceContext dc = p.getWindowDc(w);
        dcs.push_back(dc);
        check(placeGameWindow(p, state.cursorSignature, w, dc, 1), "placed window " + std::to_string(i + 1));
        const Point o = clientOrigin(p, dc);
        check(o == (Point{640 * static_cast<int>(i), 0}), "client origin on tile " + std::to_string(i + 1) + ": " +
                                                              std::to_string(o.x) + "," + std::to_string(o.y));
        Rect r;
        p.windowRect(w, r);
        check(r.left <= o.x && r.top <= o.y && r.right >= o.x + 640 && r.bottom >= o.y + 480,
              "window rectangle around its client");
        check(!p.isWindowEnabled(w) && p.isTopmost(w), "disabled and topmost");
    }
    const std::vector<std::uint8_t> signature = state.cursorSignature.bytes();
    check(signature == (std::vector<std::uint8_t>{152, 240, 224, 176, 156, 88}), "cursor signature measured");
    // Only the first placement calibrates (it may take more than one attempt
    // while the moved window repaints); the later ones send no mouse message.
    for (std::size_t i = 0; i < games.size(); ++i) {
        int calibrationMoves = 0;
        for (const Line& l : journalOf(journal, games[i])) {
            if (l.has("msg=0x0200") && l.field("lp") == 240 * 65536 + 320) ++calibrationMoves;
        }
        check(i == 0 ? calibrationMoves >= 1 : calibrationMoves == 0, "calibration moves to (320, 240) in window " +
                                                                          std::to_string(i + 1) + ": " +
                                                                          std::to_string(calibrationMoves));
    }

    // 4. Steer across the client of every window; the game's cursor ends in the
    // box. A cursor 50 px off is out of reach of the second pass near the right
    // edge (the first correction is cut to 35), so the second game skips (600, 450).
    const Point targets[] = {{100, 100}, {320, 240}, {600, 450}, {30, 440}, {500, 60}};
    for (std::size_t i = 0; i < games.size(); ++i) {
        for (const Point t : targets) {
            if (i == 1 && t == (Point{600, 450})) continue;
            moveCursorIntoBox(p, signature, games[i], dcs[i], t.x, t.y, 3, 3);
            p.sleep(300);  // the late cursor of the third game lands
            // Where the game shows its cursor now, as the screen has it.
            const RunHit shown = findColourSequence(p, dcs[i], 0, 0, 640, 480, signature, 0);
            const Point c = shown.found ? Point{shown.x - 16, shown.y - 16} : Point{-9999, -9999};
            check(std::abs(c.x - t.x) <= 3 && std::abs(c.y - t.y) <= 3,
                  "window " + std::to_string(i + 1) + " cursor in the box of " + std::to_string(t.x) + "," +
                      std::to_string(t.y) + ": " + std::to_string(c.x) + "," + std::to_string(c.y));
        }
    }
    int x = 250;
    int y = 200;
    moveCursorTo(p, signature, games[0], dcs[0], x, y, true);
    const auto afterTo = journalOf(journal, games[0]);
    check(!afterTo.empty() && afterTo.back().cursor() == (Point{250, 200}), "moveCursorTo reaches the point");
    check(x == 250 && y == 200, "write-back of the final mouse point");

    // 5. Hide and show the chat window of the second game.
    WindowHandle chat = 0;
    for (WindowHandle w : collectThreadWindows(p, games[1])) {
        if (p.windowTitle(w) == fr::game_texts::kChatWindowTitle) chat = w;
    }
    check(chat != 0, "chat window among the windows of the game's thread");
    setChatWindowVisible(p, games[1], true);
    check(!IsWindowVisible(reinterpret_cast<HWND>(chat)), "chat window hidden");
    setChatWindowVisible(p, games[1], false);
    check(IsWindowVisible(reinterpret_cast<HWND>(chat)) != FALSE, "chat window shown again");

    // 6. A key chord into the foreground window, under inputLock.
    {
        std::lock_guard<fr::Lock> hold(state.inputLock);
        // Showing the chat window activates it in gamesim's thread a little
        // later; the switch below must not race with that activation.
        p.sleep(300);
        p.setForegroundWindow(games[2]);
        for (int i = 0; i < 20 && p.foregroundWindow() != games[2]; ++i) p.sleep(50);
        check(p.foregroundWindow() == games[2], "third game in the foreground (foreground " +
                                                    std::to_string(p.foregroundWindow()) + ", chat " +
                                                    std::to_string(chat) + ")");
        p.sleep(100);
        pressKeyChord(p, kVkAlt, 0x43);
    }
    p.sleep(200);
    std::vector<Line> keys;
    for (const Line& l : journalOf(journal, games[2])) {
        if (l.has(" key ")) keys.push_back(l);
    }
    const char* order[] = {"vk=0x12 down", "vk=0x43 down", "vk=0x43 up", "vk=0x12 up"};
    bool inOrder = keys.size() == 4;
    for (std::size_t k = 0; inOrder && k < 4; ++k) inOrder = keys[k].has(order[k]) && keys[k].has("fg=1");
    check(inOrder, "chord Alt down, C down, C up, Alt up in the foreground window (" + std::to_string(keys.size()) +
                       " key events)");
    if (inOrder) {
        const long gap1 = keys[1].field("t") - keys[0].field("t");
        const long hold = keys[2].field("t") - keys[1].field("t");
        const long gap2 = keys[3].field("t") - keys[2].field("t");
        // Real time under wine: the bounds 50-100 and 20-100, with slack for scheduling.
        check(gap1 >= 40 && gap1 <= 140 && gap2 >= 40 && gap2 <= 140,
              "chord gaps " + std::to_string(gap1) + " and " + std::to_string(gap2));
        check(hold >= 10 && hold <= 140, "tap hold " + std::to_string(hold));
        check(keys[0].has("enabled=0"), "keys reach the disabled window");
    }

    // 7. Release the windows.
    for (std::size_t i = 0; i < games.size(); ++i) {
        bringWindowOnScreen(p, games[i]);
        Rect r;
        p.windowRect(games[i], r);
        check(p.isWindowEnabled(games[i]) && !p.isTopmost(games[i]) && r.left >= 0 && r.top >= 0,
              "window " + std::to_string(i + 1) + " released: enabled, not topmost, on screen");
        p.releaseWindowDc(games[i], dcs[i]);
    }
    for (WindowHandle w : games) PostMessageW(reinterpret_cast<HWND>(w), WM_CLOSE, 0, 0);
    return e2e::finish();
}
