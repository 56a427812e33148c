// gamesim.exe: simulated game clients on a real desktop, as test equipment and
// for demonstrations. Each game window runs on a thread of its own with its
// chat window, paints what its GameClient draws, handles mouse messages also
// while disabled, and takes keys while it is in the foreground. Every input is
// appended to a journal file, one line each, as it arrives. A test raises the
// game's events through a command file, one command a line, read as it grows.
//
//   gamesim.exe [--count N] [--names a,b,c] [--server S]
//               [--scenario plain|offset|lag|hidden|mixed|recognition|world|panel|fishing]
//               [--journal FILE] [--lifetime-ms MS] [--control FILE]
//   fishing:    [--teams 3,3] [--state panel|marks|selling] [--maps 9,5] [--seed N]
//               [--nomap 2,3] [--size-of 2:641x480] [--report-ms MS]
// --nomap: those windows (1-based) show no map the program knows; --size-of
// (repeatable): that window's client area has another size; --report-ms: every
// window's report line (as the command "report" writes it) that often.
// The command "hang WINDOW MS" (any scenario) makes that window's thread take
// no message for MS milliseconds, as a game client that hangs: its window and
// its chat window answer nothing meanwhile.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/gbk_text.h"
#include "platform/win32/scoped_win.h"
#include "platform/win32/win32_draw_panel.h"
#include "sim/fishing_scenario.h"
#include "sim/game_client.h"
#include "sim/panel_scenario.h"
#include "sim/recognition_scenario.h"
#include "sim/sim_texts.h"
#include "sim/world_scenario.h"

namespace {

using fr::sim::GameClient;
using fr::sim::kClientHeight;
using fr::sim::kClientWidth;

constexpr wchar_t kChatClass[] = L"WSCHAT";
constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT kFrameMs = 16;
// Posted to a game window: its thread sleeps wParam milliseconds in it.
constexpr UINT kHangMessage = WM_APP + 1;

struct Options {
    int count = 3;
    std::vector<std::string> names;  // GBK
    std::string server;              // GBK
    std::string scenario = "plain";
    std::wstring journal = L"gamesim-journal.txt";
    DWORD lifetimeMs = 120000;
    std::wstring control;  // empty: no command file
    fr::sim::FishingSceneSpec fishing;
    std::vector<fr::sim::FishingSeat> seats;  // the fishing scenario's windows
    std::map<int, SIZE> clientSizes;          // by window (0-based), where not 640 x 480
    DWORD reportMs = 0;                       // 0: reports only when asked
};

// What the threads share: the client windows and, in the fishing scenario,
// each window's layers that commands act on.
struct Desk {
    std::mutex lock;
    std::vector<HWND> windows;                     // guarded by lock
    std::vector<HWND> byIndex;                     // guarded by lock; by window, null until made
    std::vector<HWND> chats;                       // guarded by lock; the windows' chat windows
    std::vector<fr::sim::FishingWindow*> fishing;  // guarded by lock; null once a window is gone
    // The fishing teams, living longer than every client; a team's windows
    // join it in the order of the seats, the leader's first.
    std::vector<std::unique_ptr<fr::sim::TeamModel>> teams;
    std::mutex joinLock;
    std::condition_variable joined;
    int nextToJoin = 0;  // guarded by joinLock
    int finished = 0;    // guarded by joinLock: client threads past their message loops
};

class Journal {
public:
    explicit Journal(const std::wstring& path) : file_(_wfopen(path.c_str(), L"w")) {}
    ~Journal() {
        if (file_ != nullptr) std::fclose(file_);
    }
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;
    bool ok() const { return file_ != nullptr; }
    void write(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (file_ == nullptr) return;
        std::fputs(line.c_str(), file_);
        std::fputc('\n', file_);
        std::fflush(file_);  // readers look while the program runs
    }

private:
    std::mutex mutex_;
    std::FILE* file_;
};

// One simulated client window; lives on its own thread.
struct GameWindow {
    GameClient game;
    std::vector<fr::ColorRef> frame = std::vector<fr::ColorRef>(kClientWidth * kClientHeight);
    std::vector<std::uint32_t> dib = std::vector<std::uint32_t>(kClientWidth * kClientHeight);
    std::uint64_t drawnRevision = 0;
    HWND window = nullptr;
};

fr::sim::HostView viewOf(HWND w) {
    return fr::sim::HostView{GetTickCount(), IsWindowEnabled(w) != FALSE, GetForegroundWindow() == w};
}

const wchar_t* gameClass() {
    static const std::wstring name = fr::win32::widenGbk(fr::sim_texts::kGameWindowClass);
    return name.c_str();
}

// Draws into the DIB and repaints at once when the picture changed, so a
// capture right after a handled message sees its effect.
void repaintIfStale(GameWindow& g) {
    const std::uint64_t revision = g.game.revision();
    if (revision == g.drawnRevision) return;
    fr::sim::Canvas canvas{kClientWidth, kClientHeight, g.frame.data()};
    g.game.draw(canvas);
    for (std::size_t i = 0; i < g.frame.size(); ++i) {
        const fr::ColorRef c = g.frame[i];  // 0x00BBGGRR to a DIB pixel 0x00RRGGBB
        g.dib[i] = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    }
    g.drawnRevision = revision;
    InvalidateRect(g.window, nullptr, FALSE);
    UpdateWindow(g.window);
}

void paint(GameWindow& g) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(g.window, &ps);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kClientWidth;
    info.bmiHeader.biHeight = -kClientHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, kClientWidth, kClientHeight, 0, 0, 0, kClientHeight, g.dib.data(), &info,
                      DIB_RGB_COLORS);
    EndPaint(g.window, &ps);
}

LRESULT CALLBACK gameProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    auto* g = reinterpret_cast<GameWindow*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (g == nullptr) return DefWindowProcW(w, message, wParam, lParam);
    switch (message) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MOUSEWHEEL:
            g->game.mouseMessage(message, static_cast<std::uint32_t>(wParam), static_cast<std::uint32_t>(lParam),
                                 viewOf(w));
            repaintIfStale(*g);
            return 0;
        case WM_TIMER:
            g->game.advanceTo(GetTickCount());
            repaintIfStale(*g);
            return 0;
        case WM_PAINT:
            paint(*g);
            return 0;
        case kHangMessage:
            Sleep(static_cast<DWORD>(wParam));
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_CLOSE:
            DestroyWindow(w);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(w, message, wParam, lParam);
    }
}

LRESULT CALLBACK chatProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    return DefWindowProcW(w, message, wParam, lParam);
}

void registerClasses() {
    WNDCLASSEXW game{};
    game.cbSize = sizeof game;
    game.lpfnWndProc = gameProc;
    game.hInstance = GetModuleHandleW(nullptr);
    game.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    game.lpszClassName = gameClass();
    RegisterClassExW(&game);
    WNDCLASSEXW chat = game;
    chat.lpfnWndProc = chatProc;
    chat.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    chat.lpszClassName = kChatClass;
    RegisterClassExW(&chat);
}

std::string title(const Options& o, int index) {
    std::string t = fr::sim_texts::kGameTitlePrefix;
    t += fr::sim_texts::kTitleSeparator;
    t += o.server;
    t += fr::sim_texts::kTitleSeparator;
    t += o.names[static_cast<std::size_t>(index)];
    t += "[" + std::to_string(1000 + index) + "]";
    return t;
}

// plain: the cursor follows every mouse point; offset: it shows 50 px left
// of it; lag: 80 ms late (steering looks 130 ms after a move at the earliest,
// and a frame may add 16 ms); hidden: not drawn for the first 30 frames;
// mixed: plain, offset and lag for the first three games, then plain again;
// recognition: a map strip with coordinates, the fishing panel's icon and
// message lines (sim/recognition_scenario.h).
// world: the lower panel, message boxes, an NPC option dialog, the selling
// panel and the map overlay with a walking character (sim/world_scenario.h);
// what the program does to them is journalled as "world" lines.
// panel: a team of four with the fishing panel, the result dialog and the
// team's fishing view (sim/panel_scenario.h), journalled as "panel" lines.
// fishing: teams fishing against the judging game, with the buyers' layers
// (sim/fishing_scenario.h), journalled as "fishing" lines; the command file
// raises buyers and regroup calls ("control" lines).
void applyScenario(GameClient& game, const std::string& scenario, int index) {
    const bool mixed = scenario == "mixed";
    if (scenario == "offset" || (mixed && index == 1)) game.setCursorOffset(fr::Point{-50, 0});
    if (scenario == "lag" || (mixed && index == 2)) game.setCursorLag(80);
    if (scenario == "hidden") game.hideCursorForFrames(30);
}

// Waits for window index's turn to join its team, joins it through join (if
// any) and hands the turn on: a team's leader is the first window it gets.
void joinInTurn(Desk& desk, int index, const std::function<void()>& join) {
    std::unique_lock<std::mutex> turn(desk.joinLock);
    desk.joined.wait(turn, [&] { return desk.nextToJoin == index; });
    if (join) join();
    ++desk.nextToJoin;
    desk.joined.notify_all();
}

// The thread of one game client: its window, its chat window, its messages.
void runClient(const Options& o, int index, Journal& journal, Desk& desk) {
    // The game's text is drawn with the same GDI font as the program's masks;
    // one panel per client thread, living longer than the client.
    fr::Win32DrawPanel textPanel;
    GameWindow g;
    applyScenario(g.game, o.scenario, index);
    if (o.scenario == "recognition") addRecognitionLayers(g.game, textPanel, fr::sim::recognitionScene(index));
    const auto size = o.clientSizes.find(index);
    RECT r{0, 0, size == o.clientSizes.end() ? kClientWidth : static_cast<int>(size->second.cx),
           size == o.clientSizes.end() ? kClientHeight : static_cast<int>(size->second.cy)};
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    AdjustWindowRectEx(&r, style, FALSE, 0);
    // Cascaded away from the tiles, so placing them shows.
    const int x = 90 + index * 60;
    const int y = 150 + index * 50;
    g.window =
        CreateWindowExW(0, gameClass(), fr::win32::widenGbk(title(o, index)).c_str(), style, x, y, r.right - r.left,
                        r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (g.window == nullptr) {
        if (o.scenario == "fishing") joinInTurn(desk, index, nullptr);  // the windows after it still join
        std::lock_guard<std::mutex> hold(desk.joinLock);
        ++desk.finished;
        desk.joined.notify_all();
        return;
    }
    const HWND chat = CreateWindowExW(0, kChatClass, fr::win32::widenGbk(fr::sim_texts::kChatWindowTitle).c_str(),
                                      WS_OVERLAPPEDWINDOW, x, y + kClientHeight, 320, 150, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
    const auto key = reinterpret_cast<std::uintptr_t>(g.window);
    g.game.setJournalSink([&journal, key](const fr::sim::JournalEntry& e) {
        journal.write("hwnd=" + std::to_string(key) + " " + fr::sim::formatJournalEntry(e));
    });
    if (o.scenario == "panel") {
        fr::sim::addPanelLayers(g.game, textPanel, index, [&journal, key](const std::string& line) {
            journal.write("hwnd=" + std::to_string(key) + " panel " + line);
        });
    }
    if (o.scenario == "world") {
        addWorldLayers(g.game, fr::sim::worldScene(index), [&journal, key](const std::string& line) {
            journal.write("hwnd=" + std::to_string(key) + " world " + line);
        });
    }
    fr::sim::FishingWindow fishing;
    if (o.scenario == "fishing") {
        const fr::sim::FishingSeat& seat = o.seats[static_cast<std::size_t>(index)];
        joinInTurn(desk, index, [&] {
            fr::sim::TeamModel* team =
                desk.teams.empty() ? nullptr : desk.teams[static_cast<std::size_t>(seat.team)].get();
            fishing = fr::sim::addFishingLayers(g.game, textPanel, seat, o.fishing.start, team,
                                                [&journal, key](const std::string& line) {
                                                    journal.write("hwnd=" + std::to_string(key) + " fishing " + line);
                                                });
        });
    }
    SetWindowLongPtrW(g.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&g));
    ShowWindow(chat, SW_SHOWNOACTIVATE);
    ShowWindow(g.window, SW_SHOWNORMAL);
    repaintIfStale(g);
    SetTimer(g.window, kFrameTimer, kFrameMs, nullptr);
    journal.write("ready hwnd=" + std::to_string(key) + " index=" + std::to_string(index));
    {
        std::lock_guard<std::mutex> lock(desk.lock);
        desk.windows.push_back(g.window);
        desk.byIndex[static_cast<std::size_t>(index)] = g.window;
        desk.chats[static_cast<std::size_t>(index)] = chat;
        if (o.scenario == "fishing") desk.fishing[static_cast<std::size_t>(index)] = &fishing;
    }

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Keys reach the thread whether or not its window can take the
        // focus (it is disabled while driven): they all go to the game.
        const UINT m = msg.message;
        if (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP) {
            g.game.key(static_cast<int>(msg.wParam), m == WM_KEYUP || m == WM_SYSKEYUP, viewOf(g.window));
            repaintIfStale(g);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    {
        // Commands no longer reach the layers about to go.
        std::lock_guard<std::mutex> lock(desk.lock);
        if (o.scenario == "fishing") desk.fishing[static_cast<std::size_t>(index)] = nullptr;
    }
    SetWindowLongPtrW(g.window, GWLP_USERDATA, 0);
    if (IsWindow(chat)) DestroyWindow(chat);
    // A team's model tells every window of the team what it does; the
    // layers stay until no window of any team steps any more.
    std::unique_lock<std::mutex> hold(desk.joinLock);
    ++desk.finished;
    desk.joined.notify_all();
    desk.joined.wait(hold, [&] { return desk.finished == o.count; });
}

std::vector<std::string> splitCommas(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        out.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

std::vector<int> splitNumbers(const std::string& text) {
    std::vector<int> out;
    for (const std::string& part : splitCommas(text)) out.push_back(std::atoi(part.c_str()));
    return out;
}

bool parse(int argc, wchar_t** argv, Options& o) {
    std::string start = "panel";
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (i + 1 >= argc) return false;
        const std::wstring value = argv[++i];
        if (arg == L"--count")
            o.count = _wtoi(value.c_str());
        else if (arg == L"--names")
            o.names = splitCommas(fr::win32::narrowToGbk(value));
        else if (arg == L"--server")
            o.server = fr::win32::narrowToGbk(value);
        else if (arg == L"--scenario")
            o.scenario = fr::win32::narrowToGbk(value);
        else if (arg == L"--journal")
            o.journal = value;
        else if (arg == L"--lifetime-ms")
            o.lifetimeMs = static_cast<DWORD>(_wtoi(value.c_str()));
        else if (arg == L"--control")
            o.control = value;
        else if (arg == L"--teams")
            o.fishing.teams = splitNumbers(fr::win32::narrowToGbk(value));
        else if (arg == L"--state")
            start = fr::win32::narrowToGbk(value);
        else if (arg == L"--maps")
            o.fishing.maps = splitNumbers(fr::win32::narrowToGbk(value));
        else if (arg == L"--seed")
            o.fishing.seed = static_cast<std::uint32_t>(_wtoi(value.c_str()));
        else if (arg == L"--nomap") {
            for (const int w : splitNumbers(fr::win32::narrowToGbk(value))) o.fishing.noMap.push_back(w - 1);
        } else if (arg == L"--size-of") {
            int window = 0;
            int width = 0;
            int height = 0;
            if (swscanf(value.c_str(), L"%d:%dx%d", &window, &width, &height) != 3 || window < 1 || width < 1 ||
                height < 1)
                return false;
            o.clientSizes[window - 1] = SIZE{width, height};
        } else if (arg == L"--report-ms")
            o.reportMs = static_cast<DWORD>(_wtoi(value.c_str()));
        else
            return false;
    }
    if (o.scenario == "fishing") {
        const auto s = fr::sim::fishingStartNamed(start);
        if (!s) return false;
        o.fishing.start = *s;
        o.fishing.names = o.names;
        o.seats = fr::sim::fishingSeats(o.fishing);
        if (o.seats.empty()) return false;
        o.count = static_cast<int>(o.seats.size());
        o.names.clear();
        for (const auto& seat : o.seats) o.names.push_back(seat.name);
    }
    if (o.count < 1 || o.count > 20) return false;
    if (o.scenario == "panel" && o.names.empty()) o.names = fr::sim::panelSceneNames();
    for (int k = static_cast<int>(o.names.size()); k < o.count; ++k) {
        o.names.push_back(k < fr::sim_texts::kDefaultNameCount ? fr::sim_texts::kDefaultNames[k]
                                                               : "sim" + std::to_string(k + 1));
    }
    if (o.server.empty()) o.server = fr::sim_texts::kDefaultServer;
    return true;
}

// What gamesim sees of window index's placement, one journal line:
//   report window=N hwnd=H enabled=0|1 topmost=0|1 rect=L,T,R,B client=WxH chat=shown|hidden|none
std::string reportOf(int index, HWND w, HWND chat) {
    std::string line =
        "report window=" + std::to_string(index + 1) + " hwnd=" + std::to_string(reinterpret_cast<std::uintptr_t>(w));
    if (!IsWindow(w)) return line + " gone";
    RECT r{};
    GetWindowRect(w, &r);
    RECT c{};
    GetClientRect(w, &c);
    const bool topmost = (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    line += std::string(" enabled=") + (IsWindowEnabled(w) ? "1" : "0") + " topmost=" + (topmost ? "1" : "0") +
            " rect=" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
            std::to_string(r.bottom) + " client=" + std::to_string(c.right - c.left) + "x" +
            std::to_string(c.bottom - c.top) + " chat=" +
            (chat == nullptr || !IsWindow(chat) ? "none"
             : IsWindowVisible(chat)            ? "shown"
                                                : "hidden");
    return line;
}

// The command file's new bytes since offset; none while it does not exist.
std::string readFrom(const std::wstring& path, long& offset) {
    std::FILE* f = _wfopen(path.c_str(), L"rb");
    if (f == nullptr) return {};
    std::string out;
    if (std::fseek(f, offset, SEEK_SET) == 0) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
        offset += static_cast<long>(out.size());
    }
    std::fclose(f);
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fputs(
            "usage: gamesim [--count N] [--names a,b] [--server S] "
            "[--scenario plain|offset|lag|hidden|mixed|recognition|world|panel|fishing] [--journal FILE] "
            "[--lifetime-ms MS] [--control FILE]\n"
            "  fishing: [--teams 3,3] [--state panel|marks|selling] [--maps 9,5] [--seed N]\n"
            "           [--nomap 2,3] [--size-of 2:641x480] [--report-ms MS]\n",
            stderr);
        return 2;
    }
    Journal journal(o.journal);
    if (!journal.ok()) {
        std::fputs("gamesim: cannot open the journal file\n", stderr);
        return 1;
    }
    registerClasses();
    Desk desk;
    desk.fishing.resize(o.seats.size(), nullptr);
    desk.byIndex.resize(static_cast<std::size_t>(o.count), nullptr);
    desk.chats.resize(static_cast<std::size_t>(o.count), nullptr);
    desk.teams = fr::sim::fishingTeams(o.seats, o.fishing.start);
    std::atomic<bool> quit{false};
    fr::sim::ControlChannel control;
    // Commands are carried out with desk.lock held, so no window goes meanwhile.
    fr::sim::plugFishingCommands(
        control, o.seats, [&desk](int window) { return desk.fishing.at(static_cast<std::size_t>(window)); },
        [&desk](int team) {
            return team >= 0 && team < static_cast<int>(desk.teams.size())
                       ? desk.teams[static_cast<std::size_t>(team)].get()
                       : nullptr;
        },
        [&quit] { quit.store(true); });
    // With desk.lock held.
    const auto report = [&desk, &journal, &o] {
        for (std::size_t k = 0; k < desk.byIndex.size(); ++k)
            if (desk.byIndex[k] != nullptr)
                journal.write(reportOf(static_cast<int>(k), desk.byIndex[k], desk.chats[k]));
    };
    control.plug(fr::sim::ControlVerb::Report, [&report](const fr::sim::ControlCommand&) {
        report();
        return std::string("reported");
    });
    // With desk.lock held; posted, so the command file is never held up by the hang.
    control.plug(fr::sim::ControlVerb::Hang, [&desk](const fr::sim::ControlCommand& c) {
        const auto k = static_cast<std::size_t>(c.window - 1);
        if (k >= desk.byIndex.size() || desk.byIndex[k] == nullptr) return std::string("no such window");
        if (!PostMessageW(desk.byIndex[k], kHangMessage, static_cast<WPARAM>(c.milliseconds), 0))
            return std::string("the window is gone");
        return "the window's thread hangs for " + std::to_string(c.milliseconds) + " ms";
    });
    std::vector<std::thread> clients;
    for (int i = 0; i < o.count; ++i)
        clients.emplace_back(runClient, std::cref(o), i, std::ref(journal), std::ref(desk));
    // The program ends when every window is closed, after its lifetime, or on
    // the command to quit. The command file is read every 100 ms.
    std::thread lifetime([&] {
        const DWORD start = GetTickCount();
        fr::sim::ControlLines lines;
        long offset = 0;
        DWORD lastReport = start;
        for (;;) {
            Sleep(100);
            std::lock_guard<std::mutex> lock(desk.lock);
            if (!o.control.empty()) {
                for (const std::string& line : lines.take(readFrom(o.control, offset)))
                    journal.write(control.take(line));
            }
            if (o.reportMs > 0 && GetTickCount() - lastReport >= o.reportMs) {
                lastReport = GetTickCount();
                report();
            }
            if (quit.load() || GetTickCount() - start >= o.lifetimeMs) {
                for (HWND w : desk.windows) PostMessageW(w, WM_CLOSE, 0, 0);
                return;
            }
            bool anyOpen = desk.windows.empty();
            for (HWND w : desk.windows) anyOpen = anyOpen || IsWindow(w);
            if (!anyOpen) return;
        }
    });
    for (auto& t : clients) t.join();
    lifetime.join();
    return 0;
}
