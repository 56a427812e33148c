// What the end-to-end programs against gamesim.exe share: reporting checks,
// and finding the simulated game windows and laying them out side by side.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/game_windows.h"
#include "platform/platform.h"
#include "platform/win32/scoped_win.h"

namespace fr::e2e {

inline int gFailures = 0;

inline void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!ok) ++gFailures;
}

// The program's exit code: 0 when every check passed.
inline int finish() {
    std::printf("%d failure(s)\n", gFailures);
    return gFailures == 0 ? 0 : 1;
}

// gamesim numbers its windows' ids from 1000 in the order it made them.
inline int sceneIndex(Platform& p, WindowHandle w) {
    const std::string title = p.windowTitle(w);
    const auto open = title.rfind('[');
    return open == std::string::npos ? -1 : std::atoi(title.c_str() + open + 1) - 1000;
}

// Waits up to 15 s for count game windows and gives them in gamesim's order,
// side by side and on top, so every pixel read is the game's own; empty when
// they do not all show.
inline std::vector<WindowHandle> gameWindowsSideBySide(Platform& p, std::size_t count) {
    std::vector<WindowHandle> games;
    for (int i = 0; i < 150 && games.size() < count; ++i) {
        games = listGameWindows(p);
        if (games.size() < count) Sleep(100);
    }
    if (games.size() != count) return {};
    std::sort(games.begin(), games.end(),
              [&](WindowHandle a, WindowHandle b) { return sceneIndex(p, a) < sceneIndex(p, b); });
    for (std::size_t i = 0; i < games.size(); ++i) {
        moveWindowKeepSize(p, games[i], 660 * static_cast<int>(i), 0);
        setTopmost(p, games[i]);
    }
    Sleep(500);
    return games;
}

}  // namespace fr::e2e
