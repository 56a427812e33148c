// The program's main window: the 20 team slots, the fish selection per buyer,
// the alarm, input and flashing-fish choices, the two check boxes, the help
// text and the hotkey button. Plain Win32; every control is a child of the
// main window (the group boxes only frame them), so their notifications arrive
// here. What the workers read is mirrored into WorkerSettings on every change.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "automation/worker_settings.h"
#include "platform/win32/scoped_win.h"
#include "shell/process_state.h"

namespace fr::win32 {

enum class Combo { Buyer, Alarm, Input, Flash };

// Control ids of the main window's children (GetDlgItem).
enum MainControlId : int {
    kSlotFirst = 100,  // slot n is kSlotFirst + n - 1
    kFishFirst = 200,  // fish box k is kFishFirst + k - 1
    kBuyerCombo = 300,
    kAlarmCombo,
    kInputCombo,
    kFlashCombo,
    kStopOnTroubleBox = 310,
    kFastReelingBox,
    kHelpEdit = 320,
    kHotkeyButtonId = 330,
};

inline constexpr wchar_t kMainWindowClass[] = L"FennrakeMainWindow";
// Posted to the main window when other threads have left work for the
// user-interface thread (see MainWindowHooks::postedWork).
inline constexpr UINT kRunPostedWorkMessage = WM_APP + 1;
enum class Check { StopOnTrouble, FastReeling };

struct MainWindowHooks {
    std::function<void()> closeRequested;  // the close box: the confirmed exit
    std::function<void()> destroying;      // before the window goes away
    std::function<void()> hotkeyButton;    // opens the hotkey window
    std::function<void(int id)> hotkey;    // WM_HOTKEY with the registration's id
    std::function<void()> postedWork;      // kRunPostedWorkMessage
    // The items a team slot offers when it drops down: character name (GBK)
    // and game window, for slot 1..20.
    std::function<std::vector<std::pair<std::string, WindowHandle>>(int slot)> slotCandidates;
};

class MainWindow {
public:
    static constexpr int kClientWidth = 437;
    static constexpr int kClientHeight = 313;

    MainWindow(ProcessState& state, WorkerSettings& settings, MainWindowHooks hooks);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Creates the window and its controls (hidden until show()).
    bool create();
    void show();
    HWND handle() const { return window_; }

    // Control access, user-interface thread only.
    int selection(Combo c) const;  // -1 when none is chosen
    // Positions past the last item choose the last one; negative ones none.
    void select(Combo c, int position);
    bool checked(Check c) const;
    void setChecked(Check c, bool on);
    bool fishBoxChecked(int k) const;  // k = 1..10
    void setFishBox(int k, bool on);
    HWND slot(int n) const { return slots_[static_cast<std::size_t>(n - 1)]; }
    // The game window chosen in slot n (0 when none).
    WindowHandle slotWindow(int n) const;
    void enableSlot(int n, bool on);

    // The shown buyer's row between the ten boxes and fishSelection.
    void showFishRow();
    void storeFishRow();

private:
    static LRESULT CALLBACK proc(HWND, UINT, WPARAM, LPARAM) noexcept;
    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
    void createControls();
    HWND control(const wchar_t* cls, const std::string& gbkText, DWORD style, int x, int y, int w, int h, int id,
                 DWORD exStyle = 0);
    HWND comboOf(Combo c) const;
    void onCommand(int id, int code, HWND from);
    void refillSlot(int n);
    void mirrorSettings();

    ProcessState& state_;
    WorkerSettings& settings_;
    MainWindowHooks hooks_;
    HWND window_ = nullptr;
    HFONT font_ = nullptr;
    HBRUSH white_ = nullptr;
    std::array<HWND, kRoleSlotCount> slots_{};
    std::array<HWND, 10> fishBoxes_{};
    HWND buyer_ = nullptr, alarm_ = nullptr, input_ = nullptr, flash_ = nullptr;
    HWND stopOnTrouble_ = nullptr, fastReeling_ = nullptr, help_ = nullptr;
    int shownBuyer_ = 0;  // the buyer whose row the boxes show, -1 none
};

}  // namespace fr::win32
