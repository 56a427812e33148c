// fennrake.exe as a user meets it, driven from outside through its windows:
// settings shown and saved, the confirmed exit, the hotkey window and the
// display check. Runs under wine, one test at a time (hotkeys are global).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32/gbk_text.h"
#include "app/hotkey_window.h"
#include "app/main_window.h"
#include "platform/win32/scoped_win.h"
#include "sim/sim_texts.h"
#include "tests/support/gbk.h"

namespace fr {
namespace {

using testing::gbk;
using win32::narrowToGbk;
using win32::widenGbk;

// A path handed in by ctest (a Unix path) as wine sees it.
std::wstring windowsPath(const char* unixPath) {
    std::string p = unixPath == nullptr ? "" : unixPath;
    if (!p.empty() && p[0] == '/') p = "Z:" + p;
    for (char& c : p) {
        if (c == '/') c = '\\';
    }
    return std::wstring(p.begin(), p.end());
}

template <typename Pred>
bool waitFor(Pred pred, int ms) {
    for (int waited = 0; waited < ms; waited += 50) {
        if (pred()) return true;
        Sleep(50);
    }
    return pred();
}

struct FindArgs {
    DWORD pid;
    const wchar_t* cls;
    HWND found;
};

BOOL CALLBACK findWindowStep(HWND w, LPARAM lp) {
    auto* a = reinterpret_cast<FindArgs*>(lp);
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    wchar_t name[64] = {};
    GetClassNameW(w, name, 64);
    if (owner == a->pid && IsWindowVisible(w) && std::wstring(name) == a->cls) {
        a->found = w;
        return FALSE;
    }
    return TRUE;
}

// The first visible top-level window of the process with the class.
HWND findWindowOf(DWORD pid, const wchar_t* cls) {
    FindArgs args{pid, cls, nullptr};
    EnumWindows(&findWindowStep, reinterpret_cast<LPARAM>(&args));
    return args.found;
}

std::string windowText(HWND w) {
    wchar_t buf[1024] = {};
    // WM_GETTEXT crosses processes for standard controls.
    SendMessageW(w, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buf));
    return narrowToGbk(buf);
}

BOOL CALLBACK boxTextStep(HWND child, LPARAM lp) {
    wchar_t cls[32] = {};
    GetClassNameW(child, cls, 32);
    if (std::wstring(cls) == L"Static") {
        const std::string t = windowText(child);
        if (!t.empty()) *reinterpret_cast<std::string*>(lp) = t;
    }
    return TRUE;
}

// The text of a message box: its static control.
std::string boxText(HWND box) {
    std::string text;
    EnumChildWindows(box, &boxTextStep, reinterpret_cast<LPARAM>(&text));
    return text;
}

void saveScreenshot(HWND window, const std::wstring& path) {
    RECT r{};
    GetWindowRect(window, &r);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    win32::ScopedGetDC screen(nullptr);
    win32::ScopedCompatibleDC memory(screen.get());
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    win32::ScopedGdiObject dib(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    {
        win32::ScopedSelectObject select(memory.get(), dib.get());
        BitBlt(memory.get(), 0, 0, w, h, screen.get(), r.left, r.top, SRCCOPY);
    }
    GdiFlush();
    const DWORD imageSize = static_cast<DWORD>((w * 3 + 3) / 4 * 4 * h);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = file.bfOffBits + imageSize;
    std::FILE* f = _wfopen(path.c_str(), L"wb");
    if (f == nullptr) return;
    std::fwrite(&file, sizeof file, 1, f);
    std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, f);
    std::fwrite(bits, imageSize, 1, f);
    std::fclose(f);
}

class ShellE2E : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring work = windowsPath(std::getenv("FR_E2E_WORK"));
        ASSERT_FALSE(work.empty()) << "FR_E2E_WORK not set";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = work + L"\\" + std::wstring(info->name(), info->name() + std::strlen(info->name()));
        CreateDirectoryW(work.c_str(), nullptr);
        CreateDirectoryW(dir_.c_str(), nullptr);
        exe_ = dir_ + L"\\fennrake.exe";
        ASSERT_TRUE(CopyFileW(windowsPath(std::getenv("FR_FENNRAKE_EXE")).c_str(), exe_.c_str(), FALSE));
        settingsPath_ = dir_ + L"\\" + widenGbk(gbk("配置.ini"));
        DeleteFileW(settingsPath_.c_str());
    }

    void TearDown() override {
        for (PROCESS_INFORMATION* pi : {&gamesim_}) {
            if (pi->hProcess == nullptr) continue;
            TerminateProcess(pi->hProcess, 0);
            WaitForSingleObject(pi->hProcess, 5000);
            CloseHandle(pi->hProcess);
            CloseHandle(pi->hThread);
        }
        if (process_.hProcess != nullptr) {
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 1);
            WaitForSingleObject(process_.hProcess, 5000);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
    }

    void writeSettings(const std::string& bytes) {
        std::FILE* f = _wfopen(settingsPath_.c_str(), L"wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    std::string readSettings() {
        std::FILE* f = _wfopen(settingsPath_.c_str(), L"rb");
        if (f == nullptr) return "<missing>";
        std::string bytes;
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
        std::fclose(f);
        return bytes;
    }

    void start() {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        std::wstring cmd = L"\"" + exe_ + L"\"";
        ASSERT_TRUE(CreateProcessW(exe_.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, dir_.c_str(), &si,
                                   &process_));
    }

    HWND waitForMain() {
        HWND main = nullptr;
        waitFor([&] { return (main = findWindowOf(process_.dwProcessId, win32::kMainWindowClass)) != nullptr; },
                20000);
        if (main != nullptr) Sleep(300);  // let its start-up finish (hotkeys, settings)
        return main;
    }

    HWND waitForBox() {
        HWND box = nullptr;
        waitFor([&] { return (box = findWindowOf(process_.dwProcessId, L"#32770")) != nullptr; }, 15000);
        return box;
    }

    bool waitForExit(DWORD& code, DWORD ms = 20000) {
        if (WaitForSingleObject(process_.hProcess, ms) != WAIT_OBJECT_0) return false;
        GetExitCodeProcess(process_.hProcess, &code);
        return true;
    }

    // Answers the confirmation of the exit with OK and waits for the end.
    void confirmExit(HWND main) {
        PostMessageW(main, WM_CLOSE, 0, 0);
        HWND box = waitForBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(boxText(box), gbk("您确认要退出【Korvane】程序吗？"));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        DWORD code = 99;
        ASSERT_TRUE(waitForExit(code));
        EXPECT_EQ(code, 0u);
    }

    static int comboSelection(HWND main, int id) {
        return static_cast<int>(SendMessageW(GetDlgItem(main, id), CB_GETCURSEL, 0, 0));
    }
    static bool isChecked(HWND main, int id) {
        return SendMessageW(GetDlgItem(main, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    // A user's choice: the selection, then the notification the parent gets.
    static void choose(HWND main, int id, int position) {
        HWND box = GetDlgItem(main, id);
        SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
        SendMessageW(main, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
    }
    static void click(HWND main, int id) { SendMessageW(GetDlgItem(main, id), BM_CLICK, 0, 0); }

    // Clicks the main window's hotkey button and waits for "请设置热键".
    HWND openHotkeyWindow(HWND main) {
        PostMessageW(main, WM_COMMAND, MAKEWPARAM(win32::kHotkeyButtonId, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(main, win32::kHotkeyButtonId)));
        HWND hotkeys = nullptr;
        waitFor([&] { return (hotkeys = findWindowOf(process_.dwProcessId, win32::kHotkeyWindowClass)) != nullptr; },
                10000);
        if (hotkeys != nullptr) Sleep(300);  // let it load the combinations
        return hotkeys;
    }

    std::wstring screenshotPath(const wchar_t* name) const {
        return windowsPath(std::getenv("FR_E2E_WORK")) + L"\\" + name;
    }

    // gamesim.exe with the default characters, its game windows shown.
    void startGames(int count, const wchar_t* scenario = L"plain") {
        const std::wstring gamesim = windowsPath(std::getenv("FR_GAMESIM_EXE"));
        std::wstring cmd = L"\"" + gamesim + L"\" --count " + std::to_wstring(count) + L" --scenario " + scenario +
                           L" --lifetime-ms 60000 --journal \"" + dir_ + L"\\journal.txt\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        ASSERT_TRUE(
            CreateProcessW(gamesim.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, dir_.c_str(), &si, &gamesim_));
        int shown = 0;
        ASSERT_TRUE(waitFor(
            [&] {
                shown = 0;
                for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
                    wchar_t cls[16] = {};
                    GetClassNameW(w, cls, 16);
                    if (IsWindowVisible(w) && std::wstring(cls) == L"WSGAME") ++shown;
                }
                return shown == count;
            },
            15000));
    }

    // Drops a slot's list down (the program refills it) and reads its items.
    static std::vector<std::string> dropDownItems(HWND main, int slot) {
        HWND box = GetDlgItem(main, win32::kSlotFirst + slot - 1);
        SendMessageW(main, WM_COMMAND, MAKEWPARAM(win32::kSlotFirst + slot - 1, CBN_DROPDOWN),
                     reinterpret_cast<LPARAM>(box));
        std::vector<std::string> items;
        const int n = static_cast<int>(SendMessageW(box, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            wchar_t text[256] = {};
            SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            items.push_back(narrowToGbk(text));
        }
        return items;
    }

    std::wstring dir_;
    std::wstring exe_;
    std::wstring settingsPath_;
    PROCESS_INFORMATION process_{};
    PROCESS_INFORMATION gamesim_{};
};

// The file that defaults write into an empty file: the hotkeys at start-up,
// then section "钓鱼" at exit, each missing key before its section's last line.
std::string defaultSettingsFile(std::uint8_t fish3 = 1, int alarm = 0, bool stopOnTrouble = false) {
    std::string fish(40, '\x01');
    fish[2] = static_cast<char>(fish3);
    return gbk("[程序]\r\n启动功能键=0\r\n终止功能键=0\r\n终止键=35\r\n启动键=122\r\n[钓鱼]\r\n鱼=") + fish +
           gbk("\r\n闪光鱼=0\r\nNPC=0\r\n模拟=0\r\n超快拉竿=假\r\n异常=") + gbk(stopOnTrouble ? "真" : "假") +
           gbk("\r\n报警=") + std::to_string(alarm) + "\r\n";
}

TEST_F(ShellE2E, WithoutASettingsFileItStartsWithDefaultsAndSavesThemOnExit) {
    start();
    HWND main = waitForMain();
    ASSERT_NE(main, nullptr);
    saveScreenshot(main, screenshotPath(L"main_window.bmp"));
    RECT client{};
    GetClientRect(main, &client);
    EXPECT_EQ(client.right, 437);
    EXPECT_EQ(client.bottom, 313);
    EXPECT_EQ(comboSelection(main, win32::kAlarmCombo), 0);
    EXPECT_EQ(comboSelection(main, win32::kFlashCombo), 0);
    EXPECT_EQ(comboSelection(main, win32::kBuyerCombo), 0);
    EXPECT_EQ(comboSelection(main, win32::kInputCombo), 0);
    EXPECT_FALSE(isChecked(main, win32::kStopOnTroubleBox));
    EXPECT_FALSE(isChecked(main, win32::kFastReelingBox));
    for (int k = 0; k < 10; ++k) EXPECT_FALSE(isChecked(main, win32::kFishFirst + k));
    // Both default hotkeys registered: section "程序" was written at start-up.
    EXPECT_EQ(readSettings(), gbk("[程序]\r\n启动功能键=0\r\n终止功能键=0\r\n终止键=35\r\n启动键=122\r\n"));
    confirmExit(main);
    EXPECT_EQ(readSettings(), defaultSettingsFile());
}

TEST_F(ShellE2E, StoredSettingsAreShownInTheControls) {
    std::string fish(40, '\x01');
    fish[30] = '\x02';  // buyer 3, fish 1
    fish[34] = '\x02';  // buyer 3, fish 5
    writeSettings(gbk("[钓鱼]\r\n报警=2\r\n闪光鱼=1\r\nNPC=9\r\n模拟=-1\r\n异常=真\r\n超快拉竿=假\r\n鱼=") + fish + "\r\n");
    start();
    HWND main = waitForMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(comboSelection(main, win32::kAlarmCombo), 2);
    EXPECT_EQ(comboSelection(main, win32::kFlashCombo), 1);
    EXPECT_EQ(comboSelection(main, win32::kBuyerCombo), 3) << "a position past the last item chooses the last";
    EXPECT_EQ(comboSelection(main, win32::kInputCombo), CB_ERR) << "a negative position chooses nothing";
    EXPECT_TRUE(isChecked(main, win32::kStopOnTroubleBox));
    EXPECT_FALSE(isChecked(main, win32::kFastReelingBox));
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(isChecked(main, win32::kFishFirst + k - 1), k == 1 || k == 5) << k;
}

TEST_F(ShellE2E, ChangedSettingsAreWrittenBackOnlyAfterTheConfirmation) {
    start();
    HWND main = waitForMain();
    ASSERT_NE(main, nullptr);
    choose(main, win32::kAlarmCombo, 2);
    click(main, win32::kFishFirst + 2);  // 河蟹 for the buyer shown
    click(main, win32::kStopOnTroubleBox);

    PostMessageW(main, WM_CLOSE, 0, 0);
    HWND box = waitForBox();
    ASSERT_NE(box, nullptr);
    PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(waitFor([&] { return findWindowOf(process_.dwProcessId, L"#32770") == nullptr; }, 5000));
    EXPECT_TRUE(IsWindow(main)) << "Cancel leaves the program running";
    EXPECT_EQ(readSettings(), gbk("[程序]\r\n启动功能键=0\r\n终止功能键=0\r\n终止键=35\r\n启动键=122\r\n"));

    confirmExit(main);
    EXPECT_EQ(readSettings(), defaultSettingsFile(2, 2, true));
}

TEST_F(ShellE2E, TheHotkeyWindowRegistersAndSavesATypedCombination) {
    start();
    HWND main = waitForMain();
    ASSERT_NE(main, nullptr);
    HWND hotkeys = openHotkeyWindow(main);
    ASSERT_NE(hotkeys, nullptr);
    saveScreenshot(hotkeys, screenshotPath(L"hotkey_window.bmp"));
    HWND startBox = GetDlgItem(hotkeys, win32::kStartKeyBox);
    EXPECT_EQ(windowText(startBox), " F11");
    EXPECT_EQ(windowText(GetDlgItem(hotkeys, win32::kStopKeyBox)), " End");

    // F8 typed into the start box, then applied.
    SendMessageW(startBox, WM_KEYDOWN, VK_F8, 0);
    EXPECT_EQ(windowText(startBox), " F8");
    PostMessageW(hotkeys, WM_COMMAND, MAKEWPARAM(win32::kApplyHotkeysButton, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(hotkeys, win32::kApplyHotkeysButton)));
    HWND box = waitForBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(boxText(box), gbk("设置已生效"));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(waitFor([&] { return findWindowOf(process_.dwProcessId, L"#32770") == nullptr; }, 5000));

    // F8 now belongs to fennrake: a second registration fails.
    EXPECT_FALSE(RegisterHotKey(nullptr, 7, 0, VK_F8));
    EXPECT_EQ(GetLastError(), 1409u);
    EXPECT_EQ(readSettings(), gbk("[程序]\r\n启动功能键=0\r\n终止功能键=0\r\n终止键=35\r\n启动键=119\r\n"));
    confirmExit(main);
}

// The hotkey window runs a message loop of its own; the quit that the
// confirmed exit posts must still end the program.
TEST_F(ShellE2E, AConfirmedExitWhileTheHotkeyWindowIsOpenEndsTheProgram) {
    start();
    HWND main = waitForMain();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(openHotkeyWindow(main), nullptr);

    PostMessageW(main, WM_CLOSE, 0, 0);
    HWND box = waitForBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(boxText(box), gbk("您确认要退出【Korvane】程序吗？"));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    DWORD code = 99;
    ASSERT_TRUE(waitForExit(code, 5000)) << "still running after the confirmed exit";
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(readSettings(), defaultSettingsFile());
}

// A refused registration leaves the focus on the button that was clicked,
// which swallows Esc unless the window's own loop looks at it first.
TEST_F(ShellE2E, EscClosesTheHotkeyWindowAfterARefusedHotkey) {
    start();
    HWND main = waitForMain();
    ASSERT_NE(main, nullptr);
    HWND hotkeys = openHotkeyWindow(main);
    ASSERT_NE(hotkeys, nullptr);

    // F7 taken by another program: the start hotkey is refused.
    ASSERT_TRUE(RegisterHotKey(nullptr, 8, 0, VK_F7));
    HWND startBox = GetDlgItem(hotkeys, win32::kStartKeyBox);
    SendMessageW(startBox, WM_KEYDOWN, VK_F7, 0);
    HWND button = GetDlgItem(hotkeys, win32::kApplyHotkeysButton);
    PostMessageW(button, BM_CLICK, 0, 0);  // a click gives the button the focus
    HWND box = waitForBox();
    UnregisterHotKey(nullptr, 8);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(boxText(box), gbk("注册启动热键失败，请重新换个热键注册，否则无法启动。"));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(waitFor([&] { return findWindowOf(process_.dwProcessId, L"#32770") == nullptr; }, 5000));
    EXPECT_EQ(windowText(startBox), gbk("无"));

    // Keyboard input is posted to the window with the focus: here the button.
    PostMessageW(button, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    EXPECT_TRUE(
        waitFor([&] { return findWindowOf(process_.dwProcessId, win32::kHotkeyWindowClass) == nullptr; }, 3000));
    EXPECT_EQ(readSettings(), gbk("[程序]\r\n启动功能键=0\r\n终止功能键=0\r\n终止键=35\r\n启动键=122\r\n"))
        << "a refused hotkey saves nothing";
    confirmExit(main);
}

TEST_F(ShellE2E, ATeamSlotListsTheGameWindowsNotChosenInAnotherSlot) {
    startGames(3);
    start();
    HWND main = waitForMain();
    ASSERT_NE(main, nullptr);
    std::vector<std::string> slot1 = dropDownItems(main, 1);
    ASSERT_EQ(slot1.size(), 4u);
    EXPECT_EQ(slot1[0], "");
    std::vector<std::string> names(slot1.begin() + 1, slot1.end());
    std::vector<std::string> expected(sim_texts::kDefaultNames, sim_texts::kDefaultNames + 3);
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);

    // The first character chosen in slot 1 is no longer offered in slot 6.
    const std::string chosen = slot1[1];
    choose(main, win32::kSlotFirst, 1);
    const std::vector<std::string> slot6 = dropDownItems(main, 6);
    EXPECT_EQ(slot6.size(), 3u);
    EXPECT_EQ(std::count(slot6.begin(), slot6.end(), chosen), 0);
    // Slot 1 still offers its own choice when it drops down again.
    const std::vector<std::string> again = dropDownItems(main, 1);
    EXPECT_EQ(std::count(again.begin(), again.end(), chosen), 1);
    confirmExit(main);
}

// The hotkeys reach the automation on the user-interface thread. Posted as
// the system posts them: the start hotkey is registered first (id 1), the
// stop hotkey second (id 2).
constexpr WPARAM kStartHotkeyId = 1;
constexpr WPARAM kStopHotkeyId = 2;

// True when the main window's thread answers a sent message. Sent messages
// overtake posted ones, so a caller first gives a posted one time to be taken.
bool uiThreadAnswers(HWND main) {
    Sleep(300);
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &result) != 0;
}

int boxesOf(DWORD pid) {
    int n = 0;
    for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        wchar_t cls[16] = {};
        GetClassNameW(w, cls, 16);
        if (owner == pid && IsWindowVisible(w) && std::wstring(cls) == L"#32770") ++n;
    }
    return n;
}

TEST_F(ShellE2E, TheStartHotkeyWithoutALeaderSaysSoAndHotkeysDuringItsBoxAreIgnored) {
    start();
    HWND main = waitForMain();
    ASSERT_NE(main, nullptr);
    PostMessageW(main, WM_HOTKEY, kStartHotkeyId, 0);
    HWND box = waitForBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(boxText(box), gbk("至少应该在[设置队长]那里设置1个队长，组好队伍再启动。"));
    EXPECT_EQ(windowText(box), gbk("信息："));
    // The box's own loop hands these to the main window while the start still runs.
    PostMessageW(main, WM_HOTKEY, kStartHotkeyId, 0);
    PostMessageW(main, WM_HOTKEY, kStopHotkeyId, 0);
    Sleep(500);
    EXPECT_EQ(boxesOf(process_.dwProcessId), 1) << "no second start inside the first";
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(waitFor([&] { return boxesOf(process_.dwProcessId) == 0; }, 5000));

    PostMessageW(main, WM_HOTKEY, kStopHotkeyId, 0);
    EXPECT_TRUE(uiThreadAnswers(main)) << "the stop returned";
    EXPECT_EQ(boxesOf(process_.dwProcessId), 0);
    confirmExit(main);
}

TEST_F(ShellE2E, AStartRefusesAGameWindowOnNoStartMapByNameAndTheStopHandsItBack) {
    startGames(1);
    start();
    HWND main = waitForMain();
    ASSERT_NE(main, nullptr);
    const std::vector<std::string> items = dropDownItems(main, 1);
    ASSERT_EQ(items.size(), 2u);
    choose(main, win32::kSlotFirst, 1);
    HWND game = FindWindowW(L"WSGAME", nullptr);
    ASSERT_NE(game, nullptr);

    PostMessageW(main, WM_HOTKEY, kStartHotkeyId, 0);
    HWND box = waitForBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(boxText(box),
              gbk("错误游戏角色【") + items[1] + gbk("】\r\n钓鱼启动地点（长寿村 傲来国）\r\n卖鱼启动地点（长安城）"));
    EXPECT_TRUE(IsWindowEnabled(game)) << "a refused window is enabled again";
    EXPECT_NE(GetWindowLongW(game, GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << "but stays topmost until the stop";
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(waitFor([&] { return boxesOf(process_.dwProcessId) == 0; }, 5000));

    PostMessageW(main, WM_HOTKEY, kStopHotkeyId, 0);
    EXPECT_TRUE(waitFor([&] { return (GetWindowLongW(game, GWL_EXSTYLE) & WS_EX_TOPMOST) == 0; }, 5000));
    EXPECT_TRUE(IsWindowEnabled(game));
    EXPECT_TRUE(uiThreadAnswers(main));
    confirmExit(main);
}

// A window whose fishing panel shows passes the checks and gets a worker; the
// stop ends the worker wherever it stands and hands the window back.
TEST_F(ShellE2E, AStartedWorkerRunsUntilTheStopThenItsWindowAndSlotAreFree) {
    startGames(1, L"recognition");
    start();
    HWND main = waitForMain();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(dropDownItems(main, 1).size(), 2u);
    choose(main, win32::kSlotFirst, 1);
    HWND game = FindWindowW(L"WSGAME", nullptr);
    ASSERT_NE(game, nullptr);
    HWND slot = GetDlgItem(main, win32::kSlotFirst);
    const auto topmost = [&] { return (GetWindowLongW(game, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };

    PostMessageW(main, WM_HOTKEY, kStartHotkeyId, 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindowEnabled(slot); }, 15000)) << "the worker was started";
    EXPECT_FALSE(IsWindowEnabled(game));
    EXPECT_TRUE(topmost());
    EXPECT_EQ(boxesOf(process_.dwProcessId), 0);
    Sleep(1000);  // the worker at work

    PostMessageW(main, WM_HOTKEY, kStopHotkeyId, 0);
    EXPECT_TRUE(waitFor([&] { return IsWindowEnabled(slot) && IsWindowEnabled(game) && !topmost(); }, 10000));
    EXPECT_TRUE(uiThreadAnswers(main));
    confirmExit(main);
}

// Run on a display of 16 bits per pixel of its own (tests/e2e_shell/display16.sh):
// wine changes the mode of a display only for the process that asks.
TEST_F(ShellE2E, AtSixteenBitsTheDisplayOfferAppearsAndCancelEndsTheProgram) {
    {
        win32::ScopedGetDC screen(nullptr);
        ASSERT_EQ(GetDeviceCaps(screen.get(), BITSPIXEL), 16) << "needs a 16-bit display";
    }
    start();
    HWND box = waitForBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(boxText(box), gbk("您好，检测到屏幕显示环境不符合。\r\n\r\n1、屏幕宽度 √\r\n2、屏幕高度 √\r\n3、颜色位数 ×"
                                "\r\n4、刷新频率 √\r\n\r\n请单击确定立刻设置。"));
    PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    DWORD code = 99;
    ASSERT_TRUE(waitForExit(code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(readSettings(), "<missing>") << "nothing was created, not even the settings file";
}

}  // namespace
}  // namespace fr
