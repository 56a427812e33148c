// End to end on a real desktop (wine + Xvfb): gamesim.exe runs the "world"
// scenario in two game windows (map 5 and map 1); this program, built from
// fennrake's game-interface code on the Win32 platform, closes the lower
// panel, dismisses the message boxes, chooses an NPC option, drags the
// selling panel to its anchor, sells the items that match a picture, closes
// the panel, and walks the character by the map overlay (opened by mouse in
// one window and by keyboard in the other). gamesim's journal must show each
// step, and no sale of another picture.
//
//   e2e_world.exe JOURNAL
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "game/cursor_steering.h"
#include "game/game_panels.h"
#include "game/game_windows.h"
#include "game/input.h"
#include "game/map_overlay.h"
#include "platform/win32/scoped_win.h"
#include "platform/win32/win32_platform.h"
#include "shell/process_state.h"
#include "sim/world_layers.h"
#include "sim/world_scenario.h"
#include "tests/e2e/e2e_support.h"

namespace {

using namespace fr;
using e2e::check;
using e2e::sceneIndex;

// Counts the foreground switches that did not take at once, for the report.
class CountingPlatform : public Win32Platform {
public:
    int refused = 0;
    void setForegroundWindow(WindowHandle window) override {
        Win32Platform::setForegroundWindow(window);
        if (foregroundWindow() != window) ++refused;
    }
};

// The world events gamesim logged for a window.
std::vector<std::string> worldEvents(const std::string& journal, WindowHandle w) {
    std::ifstream in(journal);
    const std::string prefix = "hwnd=" + std::to_string(w) + " world ";
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
}

bool has(const std::vector<std::string>& events, const std::string& e) {
    return std::find(events.begin(), events.end(), e) != events.end();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string journal = argv[1];
    CountingPlatform p;
    ProcessState state;
    state.cursorSignature.set({152, 240, 224, 176, 156, 88});

    const std::vector<WindowHandle> games = e2e::gameWindowsSideBySide(p, 2);
    check(games.size() == 2, "two game windows found");
    if (games.size() != 2) return 1;

    for (std::size_t i = 0; i < games.size(); ++i) {
        const WindowHandle w = games[i];
        const sim::WorldScene& scene = sim::worldScene(sceneIndex(p, w));
        const std::string name = "window " + std::to_string(i + 1) + ": ";
        const DeviceContext dc = p.getWindowDc(w);

        // The workers' form, without a bound: on a real desktop another window
        // may hold the foreground for a while, and nothing is typed until it
        // is the game's.
        check(closePanel(p, state, w, dc), name + "lower panel closed");
        check(dismissMessageBoxes(p, state, w, dc) == 1, name + "message boxes found");
        check(dismissMessageBoxes(p, state, w, dc) == 0, name + "no message box left");
        check(isOptionDialogShown(p, dc), name + "option dialog shown");
        check(chooseDialogOption(p, state, w, dc, 2) == 1, name + "option 2 chosen");
        check(dragPanelToAnchor(p, state, w, dc) == 1, name + "selling panel at its anchor");
        const std::vector<std::uint8_t> picture = sim::worldItemPicture(0);
        sellMatchingItems(p, state, w, dc, picture);
        closeAnchoredPanel(p, state, w, dc);

        openMapOverlay(p, state, w, dc, scene.map, i == 0 ? kInputMouse : kInputKeyboard);
        check(isMapOverlayShown(p, dc, scene.map) == 1, name + "overlay shown");
        const MapOverlayEntry* e = mapOverlayEntry(scene.map);
        sim::MapOverlayLayer geometry(scene.map, nullptr);
        Point target = geometry.overlayPointOf(scene.target);
        moveCursorTo(p, state.cursorSignature.bytes(), w, dc, target.x, target.y, false);
        clickAtCursor(p, w, MouseMessageKind::LeftClick);
        closeMapOverlay(p, state, w, dc, scene.map);
        check(isMapOverlayShown(p, dc, scene.map) == 0, name + "overlay closed");
        waitUntilStopped(p, dc);
        int x = -1;
        int y = -1;
        const int read = readMapCoordinates(p, dc, &x, &y);
        check(read == 1 && x == scene.target.x && y == scene.target.y,
              name + "walked to " + std::to_string(x) + "," + std::to_string(y));

        Sleep(200);  // the journal is written as events happen
        const auto ev = worldEvents(journal, w);
        check(has(ev, "Alt+C ignored") && has(ev, "closed by Alt+C"), name + "journal: lower panel closed by Alt+C");
        bool allDismissed = true;
        for (int b = 0; b < scene.messageBoxes; ++b)
            allDismissed = allDismissed && has(ev, "dismissed " + std::to_string(b));
        check(allDismissed, name + "journal: every message box dismissed");
        check(has(ev, "option 2"), name + "journal: option 2");
        const std::string at = "(" + std::to_string(scene.panelAt.x) + "," + std::to_string(scene.panelAt.y) + ")";
        check(std::any_of(ev.begin(), ev.end(), [&](const std::string& l) { return l.rfind("drag " + at, 0) == 0; }) &&
                  std::any_of(ev.begin(), ev.end(),
                              [](const std::string& l) { return l.find(" to (251,117)") != std::string::npos; }),
              name + "journal: panel dragged to its anchor");
        int sold = 0;
        int wrong = 0;
        for (const std::string& line : ev) {
            if (line.rfind("sold", 0) != 0) continue;
            ++sold;
            if (line.find("picture 0") == std::string::npos) ++wrong;
        }
        const int matching = static_cast<int>(std::count(scene.items.begin(), scene.items.end(), 0));
        check(sold == matching && wrong == 0,
              name + "journal: " + std::to_string(sold) + " sold, " + std::to_string(wrong) + " of another picture");
        check(has(ev, "closed"), name + "journal: selling panel closed");
        const std::string how = i == 0 ? "map button" : "Tab";
        const std::string first =
            "(" + std::to_string(scene.firstOverlayAt.x) + "," + std::to_string(scene.firstOverlayAt.y) + ")";
        check(has(ev, "open by " + how + " at " + first), name + "journal: overlay opened by " + how);
        if (scene.firstOverlayAt != e->anchor) {
            const std::string anchor = "(" + std::to_string(e->anchor.x) + "," + std::to_string(e->anchor.y) + ")";
            check(has(ev, "drag " + first + " to " + anchor), name + "journal: overlay dragged to its anchor");
        }
        check(has(ev, "close by Tab"), name + "journal: overlay closed by Tab");
        const std::string to = "(" + std::to_string(scene.target.x) + "," + std::to_string(scene.target.y) + ")";
        check(has(ev, "walk to " + to) && has(ev, "stopped at " + to), name + "journal: walked and stopped");

        p.releaseWindowDc(w, dc);
        clearTopmost(p, w);
        PostMessageW(reinterpret_cast<HWND>(w), WM_CLOSE, 0, 0);
    }
    std::printf("foreground switches that did not take at once: %d\n", p.refused);
    return e2e::finish();
}
