// End to end on a real desktop (wine + Xvfb): gamesim.exe runs the "panel"
// scenario, a team of four game windows with the fishing panel and the team's
// fishing view. This program, built from fennrake's own code on the Win32
// platform, runs one FishingWorker per window on a run of its own: it aligns
// each fishing panel, finds each window's own column by its character's name,
// reads the panel back, makes presses and hovers on click threads, casts on
// the idle own spot and clicks away the result dialog. gamesim's journal must
// show the controls changed in the order they were requested. The fourth
// window's view is covered: its search gives 0 at once and the warning shows
// on a box of its own, which this program finds by its caption.
//
//   e2e_panel.exe JOURNAL
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "automation/fishing_worker.h"
#include "automation/own_column.h"
#include "automation/run.h"
#include "game/bitmap_search.h"
#include "game/game_windows.h"
#include "platform/win32/gbk_text.h"
#include "platform/win32/win32_draw_panel.h"
#include "platform/win32/win32_platform.h"
#include "shell/process_state.h"
#include "sim/panel_scenario.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/driven_window.h"

namespace {

using namespace fr;
using e2e::check;
using e2e::sceneIndex;

std::vector<std::string> panelEvents(const std::string& journal, WindowHandle w) {
    std::ifstream in(journal);
    const std::string prefix = "hwnd=" + std::to_string(w) + " panel ";
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find(prefix);
        if (at != std::string::npos) out.push_back(line.substr(at + prefix.size()));
    }
    return out;
}

// The events of interest, in order, without the others in between.
bool inOrder(const std::vector<std::string>& events, const std::vector<std::string>& wanted) {
    std::size_t k = 0;
    for (const std::string& e : events)
        if (k < wanted.size() && e.find(wanted[k]) != std::string::npos) ++k;
    return k == wanted.size();
}

// The warning box of this process, found by its caption.
HWND findNoticeBox() {
    const std::wstring caption = win32::widenGbk("\xCC\xE1\xCA\xBE\xA3\xBA");  // 提示：
    for (int i = 0; i < 50; ++i) {
        HWND box = FindWindowW(L"#32770", caption.c_str());
        if (box != nullptr) {
            DWORD pid = 0;
            GetWindowThreadProcessId(box, &pid);
            if (pid == GetCurrentProcessId()) return box;
        }
        Sleep(100);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string journal = argv[1];
    Win32Platform p;
    ProcessState state;
    state.cursorSignature.set({152, 240, 224, 176, 156, 88});
    Win32DrawPanel drawPanel;
    const MessageMasks masks;

    // Four windows do not fit side by side on the test display: two rows.
    std::vector<WindowHandle> games;
    for (int i = 0; i < 150 && games.size() < 4; ++i) {
        games = listGameWindows(p);
        if (games.size() < 4) Sleep(100);
    }
    check(games.size() == 4, "four game windows found");
    if (games.size() != 4) return 1;
    std::sort(games.begin(), games.end(),
              [&](WindowHandle a, WindowHandle b) { return sceneIndex(p, a) < sceneIndex(p, b); });
    for (std::size_t i = 0; i < games.size(); ++i) {
        moveWindowKeepSize(p, games[i], 660 * static_cast<int>(i % 3), i < 3 ? 0 : 520);
        setTopmost(p, games[i]);
    }
    Sleep(500);

    state.run = std::make_unique<AutomationRun>(p);
    RunBinding bind(state.run->stopSource());
    for (std::size_t i = 0; i < games.size(); ++i) {
        const WindowHandle w = games[i];
        const int index = sceneIndex(p, w);
        const sim::PanelScene& scene = sim::panelScene(index);
        const std::string name = "window " + std::to_string(index + 1) + ": ";
        const DeviceContext dc = p.getWindowDc(w);
        test::addDrivenWindow(state, w, dc);

        FishingWorker worker(WorkerContext{p, state, masks, drawPanel});
        worker.gameWindow = w;
        worker.gameDc = dc;
        worker.workerIndex = static_cast<std::int32_t>(state.gameWindowList.size());
        const bool panelFound = findFishingPanel(p, dc, worker.viewTop, worker.panelTop);
        check(panelFound && worker.panelTop == 22,
              name + "fishing panel found, its top " + std::to_string(worker.panelTop));

        const auto started = std::chrono::steady_clock::now();
        const std::int32_t found = worker.locateOwnColumn();
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        if (scene.viewCovered) {
            check(found == 0, name + "a covered view: no column");
            check(took < 3000, name + "the search did not wait for the warning (" + std::to_string(took) + " ms)");
            const HWND box = findNoticeBox();
            check(box != nullptr, name + "the warning shows on a box of its own");
            if (box != nullptr) PostMessageW(box, WM_COMMAND, IDOK, 0);
            p.releaseWindowDc(w, dc);
            continue;
        }
        check(found == 1 && worker.columnX == 12 + 127 * index,
              name + "own column at " + std::to_string(worker.columnX));
        check(worker.toggleAState == scene.toggleA && worker.toggleBState == scene.toggleB &&
                  worker.selectorState == scene.selector,
              name + "panel read back: " + std::to_string(worker.toggleAState) + " " +
                  std::to_string(worker.toggleBState) + " " + std::to_string(worker.selectorState));

        // A press of each toggle and a parked press of the selector's middle.
        const int otherA = scene.toggleA == 1 ? 2 : 1;
        const int otherB = scene.toggleB == 3 ? 4 : 3;
        const int selector = scene.selector == 6 ? 7 : 6;
        worker.pressActionButton(otherA);
        worker.hoverActionButton(selector);
        worker.pressActionButton(selector);
        worker.pressActionButton(otherB);
        auto& count = state.actionDoneCounters.at(static_cast<std::size_t>(worker.workerIndex));
        for (int k = 0; k < 300 && count.load() < 4; ++k) Sleep(50);
        check(count.load() == 4, name + "four actions done, " + std::to_string(count.load()) + " counted");

        const bool dialog = scene.resultDialog;
        if (dialog)
            check(worker.dismissResultDialog() == 1, name + "result dialog clicked away");
        else
            check(worker.castIfOwnSpotIdle() == 1, name + "cast on the idle own spot");
        check(worker.castIfOwnSpotIdle() == 0, name + "the own spot is busy after the cast");

        Sleep(300);  // the journal is written as events happen
        const auto ev = panelEvents(journal, w);
        if (!scene.open) check(inOrder(ev, {"panel opened"}), name + "journal: panel opened");
        if (scene.stripAt.x != 400 || scene.stripAt.y != 183)
            check(inOrder(ev, {"to (400,183)"}), name + "journal: panel dragged to its place");
        check(inOrder(ev, {"toggle A " + std::to_string(otherA), "selector " + std::to_string(selector),
                           "toggle B " + std::to_string(otherB)}),
              name + "journal: the controls changed in the order requested");
        if (dialog)
            check(inOrder(ev, {"result dialog closed", "cast"}), name + "journal: dialog closed, cast");
        else
            check(inOrder(ev, {"cast", "own spot busy"}), name + "journal: cast, own spot busy");
        p.releaseWindowDc(w, dc);
    }
    state.run->stop();
    for (WindowHandle w : games) {
        clearTopmost(p, w);
        PostMessageW(reinterpret_cast<HWND>(w), WM_CLOSE, 0, 0);
    }
    return e2e::finish();
}
