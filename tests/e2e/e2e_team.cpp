// End to end on a real desktop (wine + Xvfb): gamesim.exe runs the "fishing"
// scenario with one team of three windows standing on map 9's fishing spot,
// the team's marks showing and no fishing panel yet. This program starts the
// automation as the start hotkey does, with the three windows chosen in the
// first team's slots, and the program's own fishing workers prepare the team:
// the bags handed in, the leader's walk to the route NPC and its talk, the
// members' answers to the NPC's dialog, the walk back and the new item on the
// fishing spot, which opens the panels; then every window fishes a few rounds.
// Judged by gamesim's journal, with gamesim's reports of the windows' state
// while driven and after the stop.
//
//   e2e_team.exe JOURNAL   (gamesim reads its commands from control.txt in
//                           the same directory)
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "automation/automation_state.h"
#include "automation/message_lines.h"
#include "automation/start_stop.h"
#include "automation/workers.h"
#include "game/game_windows.h"
#include "platform/win32/win32_draw_panel.h"
#include "platform/win32/win32_platform.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/team_slots_stand_in.h"

namespace {

using namespace fr;
using e2e::check;

constexpr int kWindows = 3;
constexpr int kRounds = 3;  // rounds over in every window after the opening
constexpr auto kLimit = std::chrono::seconds(95);
constexpr char kControl[] = "control.txt";

void command(const std::string& line) {
    std::ofstream out(kControl, std::ios::app | std::ios::binary);
    out << line << '\n';
}

// The journal: the windows' events without their "hwnd=... fishing " head
// (each begins with its window's label, w1 to w3), and gamesim's reports.
struct Journal {
    std::vector<std::string> events;
    std::vector<std::string> reports;
};

Journal readJournal(const std::string& path) {
    Journal j;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("report ", 0) == 0) j.reports.push_back(line);
        const auto fishing = line.find(" fishing ");
        if (line.rfind("hwnd=", 0) == 0 && fishing != std::string::npos) j.events.push_back(line.substr(fishing + 9));
    }
    return j;
}

int count(const std::vector<std::string>& lines, const std::string& head, const std::string& text) {
    int n = 0;
    for (const std::string& l : lines)
        if (l.rfind(head, 0) == 0 && l.find(text) != std::string::npos) ++n;
    return n;
}

// The first of events not found in the journal in this order; empty when all are.
std::string missingInOrder(const std::vector<std::string>& journal, const std::vector<std::string>& events) {
    std::size_t at = 0;
    for (const std::string& e : events) {
        while (at < journal.size() && journal[at].rfind(e, 0) != 0) ++at;
        if (at == journal.size()) return e;
        ++at;
    }
    return "";
}

bool everyWindowFished(const Journal& j) {
    for (int k = 1; k <= kWindows; ++k)
        if (count(j.events, "w" + std::to_string(k) + " game: ", " round over") < kRounds) return false;
    return true;
}

// The reports written since the journal held seen of them, once every window has one.
std::vector<std::string> askReports(const std::string& path, std::size_t seen) {
    command("report");
    for (int i = 0; i < 30; ++i) {
        Sleep(100);
        const Journal j = readJournal(path);
        if (j.reports.size() >= seen + kWindows)
            return std::vector<std::string>(j.reports.begin() + static_cast<std::ptrdiff_t>(seen), j.reports.end());
    }
    return {};
}

// Which window is in front, logged when it changes: keys reach only the
// foreground window's thread, so a stall of the bag's Alt+E shows here.
class ForegroundLog {
public:
    ForegroundLog() : thread_([this] { run(); }) {}
    ~ForegroundLog() {
        done_ = true;
        thread_.join();
    }

private:
    void run() {
        HWND last = reinterpret_cast<HWND>(-1);
        while (!done_) {
            const HWND fg = GetForegroundWindow();
            if (fg != last) {
                char cls[64] = "";
                char title[64] = "";
                DWORD pid = 0;
                if (fg != nullptr) {
                    GetClassNameA(fg, cls, sizeof cls);
                    GetWindowTextA(fg, title, sizeof title);
                    GetWindowThreadProcessId(fg, &pid);
                }
                std::printf("t=%lu foreground %lu pid=%lu class=%s enabled=%d\n", GetTickCount(),
                            static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(fg)), pid, cls,
                            fg != nullptr && IsWindowEnabled(fg) ? 1 : 0);
                std::fflush(stdout);
                last = fg;
            }
            Sleep(50);
        }
    }
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string journal = argv[1];
    ForegroundLog foreground;
    Win32Platform p;
    AutomationState state;
    Win32DrawPanel drawPanel;
    const MessageMasks masks = buildMessageMasks(drawPanel);

    const std::vector<WindowHandle> games = e2e::gameWindowsSideBySide(p, kWindows);
    check(games.size() == kWindows, "three game windows found");
    if (games.size() != kWindows) return e2e::finish();

    // The first three team slots hold the team; the user-interface thread is
    // this program's main thread, which runs what is posted to it while it waits.
    test::TeamSlots slots;
    for (int k = 0; k < kWindows; ++k) slots.chosen[static_cast<std::size_t>(k)] = games[static_cast<std::size_t>(k)];
    AutomationServices services{WorkerContext{p, state, masks, drawPanel}, slots, nullptr, nullptr};
    const auto started = std::chrono::steady_clock::now();
    startAutomation(services);
    check(state.run != nullptr, "the start started the run");

    Journal j;
    bool fished = false;
    while (!fished && std::chrono::steady_clock::now() - started < kLimit) {
        slots.runPosted();
        Sleep(500);
        j = readJournal(journal);
        fished = everyWindowFished(j);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    check(fished, "every window fished " + std::to_string(kRounds) + " rounds");

    const std::vector<std::string> driven = askReports(journal, readJournal(journal).reports.size());
    check(driven.size() == kWindows, "gamesim reported every driven window");
    for (const std::string& r : driven) {
        check(r.find(" enabled=0 topmost=1 ") != std::string::npos, "driven: disabled and on top: " + r);
        check(r.find(" client=640x480 ") != std::string::npos, "driven: the game's client size: " + r);
    }

    stopAutomation(services);
    slots.runPosted();
    const std::vector<std::string> after = askReports(journal, readJournal(journal).reports.size());
    check(after.size() == kWindows, "gamesim reported every window after the stop");
    for (const std::string& r : after)
        check(r.find(" enabled=1 topmost=0 ") != std::string::npos, "given back: enabled, not on top: " + r);
    command("quit");
    Sleep(500);

    j = readJournal(journal);
    // The leader: its item handed in, the walk by the overlay, F9 and the
    // talk, then (once its members have answered) the walk back and the new
    // item used on the fishing spot.
    const std::string leader = missingInOrder(
        j.events, {"w1 bag: opened at", "w1 team: item handed in", "w1 overlay: click map point", "w1 walk: stopped at",
                   "w1 npc: talk: pair 1", "w1 team: talked to the route NPC", "w1 overlay: click map point",
                   "w1 walk: stopped at", "w1 team: item used on the fishing spot", "w1 team: fishing shown"});
    check(leader.empty(), "the leader's preparation in order" + (leader.empty() ? "" : ", missing: " + leader));
    for (const std::string m : {"w2", "w3"}) {
        // Each member: its report by the bag, the NPC's dialog answered with
        // the new item, the panel shown, its first cast.
        const std::string missing = missingInOrder(
            j.events,
            {m + " team: item handed in", "w1 team: talked to the route NPC", m + " team: route dialog opened",
             m + " dialog: option 1", m + " team: route dialog answered, new item",
             "w1 team: item used on the fishing spot", m + " team: fishing shown", m + " panel: cast"});
        check(missing.empty(), m + "'s preparation in order" + (missing.empty() ? "" : ", missing: " + missing));
    }
    check(count(j.events, "w1 team: ", "fishing opened") == 1, "the team's fishing opened once");
    int rounds = 0;
    for (int k = 1; k <= kWindows; ++k) {
        const std::string w = "w" + std::to_string(k) + " game: ";
        rounds += count(j.events, w, " round over");
        check(count(j.events, w, " missed") == 0 && count(j.events, w, " escaped") == 0,
              w + "no expectation missed, no fish escaped");
    }
    std::printf("the team prepared and fished %d rounds in %.0f s\n", rounds, seconds);
    return e2e::finish();
}
