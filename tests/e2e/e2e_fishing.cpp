// End to end on a real desktop (wine + Xvfb): gamesim.exe runs the "fishing"
// scenario, one team of three windows on map 9 with the fishing panel and the
// team's view showing, each playing the judging fishing game. This program,
// built from fennrake's own code on the Win32 platform, enters the windows on
// the run's lists as the start does and runs the fishing loop of one worker
// per window for three minutes of real time; meanwhile it raises two buyers
// through gamesim's command file, one whose fish is ticked to be sold and one
// whose fish is not. Then it stops the run and judges by gamesim's journal:
// enough rounds, every finished round answered in time and right, the one
// buyer sold to and the other declined. It reports rounds per minute and its
// own share of the CPU.
//
//   e2e_fishing.exe JOURNAL [SECONDS]   (gamesim reads its commands from
//                                        control.txt in the same directory)
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "automation/automation_state.h"
#include "automation/message_lines.h"
#include "automation/run.h"
#include "automation/workers.h"
#include "game/game_windows.h"
#include "platform/win32/win32_draw_panel.h"
#include "platform/win32/win32_platform.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/driven_window.h"
#include "tests/support/harness_worker.h"

namespace {

using namespace fr;
using e2e::check;

constexpr int kWindows = 3;
constexpr int kMap = 9;
constexpr auto kFishing = std::chrono::seconds(180);
constexpr char kControl[] = "control.txt";

void command(const std::string& line) {
    std::ofstream out(kControl, std::ios::app | std::ios::binary);
    out << line << '\n';
}

std::uint64_t processCpuMs() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    const auto ms = [](const FILETIME& t) {
        return ((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000;
    };
    return ms(kernel) + ms(user);
}

// What the journal tells of one window's fishing.
struct WindowJournal {
    int started = 0, over = 0, missed = 0, escaped = 0, caught = 0;
    std::vector<int> reactionsMs;     // from each message to its expected states
    std::vector<std::string> buyers;  // the visits' lines, in order
};

std::map<std::string, WindowJournal> readJournal(const std::string& path, std::vector<std::string>& controls) {
    std::map<std::string, WindowJournal> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("control ", 0) == 0) {
            controls.push_back(line);
            continue;
        }
        const auto fishing = line.find(" fishing ");
        if (line.rfind("hwnd=", 0) != 0 || fishing == std::string::npos) continue;
        WindowJournal& w = out[line.substr(5, fishing - 5)];
        const std::string event = line.substr(fishing + 9);
        const auto has = [&](const char* s) { return event.find(s) != std::string::npos; };
        const auto round = event.find(" round ");
        if (has(" round over"))
            ++w.over;
        else if (round != std::string::npos && std::isdigit(static_cast<unsigned char>(event[round + 7])))
            ++w.started;  // "round N KIND"; an interruption also "waits for the round under way"
        if (has(" missed")) ++w.missed;
        if (has(" escaped")) ++w.escaped;
        if (has(" caught")) ++w.caught;
        if (const auto at = event.find(" reached after "); at != std::string::npos)
            w.reactionsMs.push_back(std::atoi(event.c_str() + at + 15));
        if (has("buyer ") || has(" fish sold")) w.buyers.push_back(event);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string journal = argv[1];
    Win32Platform p;
    AutomationState state;
    state.cursorSignature.set({152, 240, 224, 176, 156, 88});
    Win32DrawPanel drawPanel;
    const MessageMasks masks = buildMessageMasks(drawPanel);

    const std::vector<WindowHandle> games = e2e::gameWindowsSideBySide(p, kWindows);
    check(games.size() == kWindows, "three game windows found");
    if (games.size() != kWindows) return e2e::finish();

    // The lists as the start fills them: the windows, then the team's titles
    // with an empty entry after the team.
    for (const WindowHandle w : games) {
        test::addDrivenWindow(state, w, p.getWindowDc(w));
        state.workerThreadList.appendWith([](auto& e) { e.store(kWorkerRunning); });
        const std::string title = p.windowTitle(w);
        state.teamTitleList.appendWith([&](std::string& e) { e = title; });
        state.teamReadyFlags.appendWith([](auto& e) { e.store(0); });
    }
    state.teamTitleList.appendWith([](std::string& e) { e.clear(); });
    state.teamReadyFlags.appendWith([](auto& e) { e.store(0); });
    // The bear may have the 河蟹; the steward gets no 草鱼.
    state.fishSelection[0 + 3 - 1] = 2;

    std::vector<std::unique_ptr<test::HarnessWorker>> workers;
    state.run = std::make_unique<AutomationRun>(p);
    const auto started = std::chrono::steady_clock::now();
    const std::uint64_t cpuAtStart = processCpuMs();
    for (int i = 1; i <= kWindows; ++i) {
        workers.push_back(std::make_unique<test::HarnessWorker>(WorkerContext{p, state, masks, drawPanel}));
        test::HarnessWorker* worker = workers.back().get();
        state.run->startWorker(i, [worker, i] { worker->runFishingLoop(i, kMap); });
    }

    // The buyers come to members, in their columns 2 and 3, while they fish.
    std::this_thread::sleep_for(std::chrono::seconds(50));
    command("buyer 2 bear 3");
    std::this_thread::sleep_for(std::chrono::seconds(50));
    command("buyer 3 steward 4");
    std::this_thread::sleep_until(started + (argc > 2 ? std::chrono::seconds(std::atoi(argv[2])) : kFishing));

    const std::uint64_t cpuMs = processCpuMs() - cpuAtStart;
    const double wallMs = static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
    state.run->stop();
    command("quit");
    Sleep(500);

    std::vector<std::string> controls;
    const auto windows = readJournal(journal, controls);
    check(windows.size() == kWindows, "the journal holds every window's fishing");
    int started_ = 0, over = 0, missed = 0;
    std::vector<int> reactions;
    std::vector<std::string> buyers;
    for (const auto& [hwnd, w] : windows) {
        const std::string name = "window " + hwnd + ": ";
        // About eight rounds a window-minute were measured; half of that at least.
        check(w.started >= 12, name + std::to_string(w.started) + " rounds started");
        check(w.missed == 0 && w.escaped == 0, name + "no expectation missed, no fish escaped");
        // A round is over once its catch is clicked away; the stop may cut
        // the last round short, before or after its catch.
        check(w.caught >= w.over && w.caught - w.over <= 1 && w.started - w.over <= 1,
              name + std::to_string(w.over) + " rounds over, " + std::to_string(w.caught) + " caught");
        started_ += w.started;
        over += w.over;
        missed += w.missed;
        reactions.insert(reactions.end(), w.reactionsMs.begin(), w.reactionsMs.end());
        buyers.insert(buyers.end(), w.buyers.begin(), w.buyers.end());
    }
    const auto logged = [&](const std::string& text) {
        for (const std::string& b : buyers)
            if (b.find(text) != std::string::npos) return true;
        return false;
    };
    check(logged("buyer 1 asks for fish 3") && logged(" fish sold"), "the bear's 河蟹, ticked, was sold");
    check(logged("buyer 4 asks for fish 4") && logged(" buyer declined"),
          "the steward's 草鱼, not ticked, was declined");
    const auto controlled = [&](const std::string& text) {
        for (const std::string& c : controls)
            if (c.find(text) != std::string::npos) return true;
        return false;
    };
    check(controlled("\"buyer 2 bear 3\": buyer raised"), "journal: the first buyer's command taken");

    std::sort(reactions.begin(), reactions.end());
    const auto at = [&](std::size_t permille) {
        return reactions.empty() ? 0 : reactions[std::min(reactions.size() - 1, reactions.size() * permille / 1000)];
    };
    const double minutes = wallMs / 60000.0;
    std::printf(
        "fished %.0f s: %d rounds started, %d over, %d missed; %zu answers in time, median %d ms, p99 %d ms; %.1f "
        "rounds a minute (%.1f a window); this program's CPU %.1f%% of one core\n",
        wallMs / 1000.0, started_, over, missed, reactions.size(), at(500), at(990), started_ / minutes,
        started_ / minutes / kWindows, 100.0 * static_cast<double>(cpuMs) / wallMs);
    return e2e::finish();
}
