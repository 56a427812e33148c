// End to end on a real desktop (wine + Xvfb): gamesim.exe runs the
// "recognition" scenario in three game windows; this program, built from
// fennrake's own recognition code on the Win32 platform, reads the map, the
// map coordinates, the fishing panel's icon and the message lines, and checks
// them against what the simulator drew. The message text on both sides goes
// through the same GDI font, as on a user's desktop.
//
//   e2e_recognition.exe
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "automation/fishing_worker.h"
#include "automation/message_lines.h"
#include "game/bitmap_search.h"
#include "game/game_windows.h"
#include "game/maps.h"
#include "game/recognition_texts.h"
#include "platform/win32/scoped_win.h"
#include "platform/win32/win32_draw_panel.h"
#include "platform/win32/win32_platform.h"
#include "shell/process_state.h"
#include "sim/recognition_scenario.h"
#include "tests/e2e/e2e_support.h"

namespace {

using namespace fr;
using e2e::check;
using e2e::sceneIndex;

// The program's mask of a character the simulator wrote (GBK, from its own
// text table); nullptr when the program has no mask of that character.
const CellMask* maskOf(const MessageMasks& masks, const std::string& gbk) {
    for (int i = 0; i < texts::kMessageCharCount; ++i)
        if (gbk == texts::kMessageChars[i]) return &masks.chars[static_cast<std::size_t>(i)];
    return nullptr;
}

}  // namespace

int main() {
    Win32Platform p;
    ProcessState state;
    Win32DrawPanel panel;
    const MessageMasks masks = buildMessageMasks(panel);

    const std::vector<WindowHandle> games = e2e::gameWindowsSideBySide(p, 3);
    check(games.size() == 3, "three game windows found");
    if (games.size() != 3) return 1;

    for (std::size_t i = 0; i < games.size(); ++i) {
        const WindowHandle w = games[i];
        const sim::RecognitionScene& scene = sim::recognitionScene(sceneIndex(p, w));
        const std::string name = "window " + std::to_string(i + 1) + ": ";
        const DeviceContext dc = p.getWindowDc(w);

        check(detectStartMap(p, dc) == scene.map, name + "map " + std::to_string(scene.map));
        check(isOnMap(p, dc, scene.map), name + "isOnMap");
        int x = -1;
        int y = -1;
        const int shown = readMapCoordinates(p, dc, &x, &y);
        check(shown == 1 && x == scene.coordinates.x && y == scene.coordinates.y,
              name + "coordinates " + std::to_string(x) + "," + std::to_string(y));

        FishingWorker worker{WorkerContext{p, state, masks, panel}};
        worker.gameWindow = w;
        worker.gameDc = dc;
        const bool panelShown = findFishingPanel(p, dc, worker.viewTop, worker.panelTop);
        check(panelShown == scene.panelIcon.has_value(), name + "fishing panel icon found where drawn");
        if (scene.panelIcon) check(worker.panelTop == scene.panelIcon->y - 8, name + "panelTop");

        for (const sim::SceneLine& line : scene.lines) {
            worker.columnX = line.columnX;
            for (std::size_t k = 0; k < line.chars.size(); ++k) {
                const CellMask cell = worker.captureLineCellMask(static_cast<std::int32_t>(k + 1), line.line);
                const CellMask* expected = maskOf(masks, line.chars[k]);
                check(expected != nullptr && cellMasksEqual(cell, *expected),
                      name + "column " + std::to_string(line.columnX) + " line " + std::to_string(line.line) +
                          " cell " + std::to_string(k + 1));
            }
            const CellMask after =
                worker.captureLineCellMask(static_cast<std::int32_t>(line.chars.size() + 1), line.line);
            check(cellMasksEqual(after, masks.blank), name + "blank cell after the text");
        }
        p.releaseWindowDc(w, dc);
        clearTopmost(p, w);
        PostMessageW(reinterpret_cast<HWND>(w), WM_CLOSE, 0, 0);
    }
    return e2e::finish();
}
