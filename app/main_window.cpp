/*
 * Creates the main window at a fixed client size, lays out its child controls and turns their
 * WM_COMMAND notifications into updates of shared state. Each change to a combo or check box is
 * copied into WorkerSettings by mirrorSettings. The ten fish boxes show one buyer's row of
 * state_.fishSelection at a time: shownBuyer_ names that buyer, storeFishRow writes the ticks
 * back, and showFishRow loads another row. Team-slot combos are refilled from
 * hooks_.slotCandidates each time one drops down, and each item carries its game window as item
 * data, which slotWindow reads back. Close, destroy, hotkey and posted-work messages are passed to
 * the MainWindowHooks callbacks.
 */
#include "app/main_window.h"

#include "platform/win32/gbk_text.h"
#include "platform/win32/ui_font.h"
#include "shell/fish_selection.h"
#include "shell/ui_texts.h"

namespace fr::win32 {

namespace {


// Group boxes frame their controls; positions inside them are offsets.
constexpr int kTeamGroupX = 4, kTeamGroupY = 4;
// The fish group starts right under the team group: 4 + 124 = 128.
constexpr int kFishGroupX = 4, kFishGroupY = 128;
// Combo heights given to CreateWindowExW include the dropped-down list, for example 20 + 160 =
// 180.
constexpr int kComboListHeight = 160;  // the dropped-down list below the 20-pixel box

}  // namespace

MainWindow::MainWindow(ProcessState& state, WorkerSettings& settings, MainWindowHooks hooks)
    : state_(state), settings_(settings), hooks_(std::move(hooks)) {}

// window_ is null once WM_NCDESTROY has run, so a destroyed window is not destroyed again. The
// font and the brush belong to this object.
MainWindow::~MainWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
    if (font_ != nullptr) DeleteObject(font_);
    if (white_ != nullptr) DeleteObject(white_);
}

bool MainWindow::create() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // Registered once per process, with icon resource 1 as the class icon. A failed registration
    // makes create return false.
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &MainWindow::proc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
        wc.lpszClassName = kMainWindowClass;
        if (RegisterClassExW(&wc) == 0) return false;
        registered = true;
    }
    // An empty caption, a fixed single border, a minimise box but no maximise box.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // This is only an estimate of the outer size; it is corrected below against the real client
    // area.
    RECT r{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&r, style, FALSE, WS_EX_APPWINDOW);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    // proc sets window_ during WM_NCCREATE, so handle() is valid while creation messages are still
    // being handled.
    window_ = CreateWindowExW(WS_EX_APPWINDOW, kMainWindowClass, L"", style, x, y, w, h, nullptr, nullptr, instance, this);
    if (window_ == nullptr) return false;
    // Whatever the frame and caption sizes of this system, the client area is
    // exactly 437 x 313.
    RECT client{};
    GetClientRect(window_, &client);
    RECT outer{};
    GetWindowRect(window_, &outer);
    // Example: if the outer width is 443 and the client width 431, the frame takes 12, so the new
    // outer width is 437 + 12 = 449.
    MoveWindow(window_, outer.left, outer.top, kClientWidth + (outer.right - outer.left) - client.right,
               kClientHeight + (outer.bottom - outer.top) - client.bottom, TRUE);
    // Controls need window_ as their parent. Settings are mirrored afterwards so WorkerSettings
    // starts from the default selections.
    createControls();
    mirrorSettings();
    return true;
}

void MainWindow::show() {
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
}

HWND MainWindow::control(const wchar_t* cls, const std::string& gbkText, DWORD style, int x, int y, int w, int h,
                         int id, DWORD exStyle) {
    HWND c = CreateWindowExW(exStyle, cls, widenGbk(gbkText).c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h,
                             window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                             nullptr);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return c;
}

void MainWindow::createControls() {
    // control() sends font_ to each child, so the font must exist before the first control is
    // made.
    font_ = createUiFont();
    // Background brush for the read-only help edit, returned on WM_CTLCOLORSTATIC.
    white_ = CreateSolidBrush(RGB(255, 255, 255));
    const DWORD comboStyle = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    const DWORD checkStyle = BS_AUTOCHECKBOX | BS_LEFTTEXT | WS_TABSTOP;

    // Group boxes first, so the controls inside them paint above them.
    control(L"BUTTON", texts::kTeamGroup, BS_GROUPBOX, kTeamGroupX, kTeamGroupY, 428, 124, 0);
    control(L"BUTTON", texts::kFishGroup, BS_GROUPBOX, kFishGroupX, kFishGroupY, 138, 124, 0);

    control(L"STATIC", texts::kLeaderLabel, 0, kTeamGroupX + 8, kTeamGroupY + 20, 24, 12, 0);
    // Member labels for rows 1 to 4, 20 pixels apart, under the leader label.
    for (int row = 1; row <= 4; ++row) {
        control(L"STATIC", texts::kMemberLabel, 0, kTeamGroupX + 8, kTeamGroupY + 20 + 20 * row, 24, 12, 0);
    }
    // Four columns 96 pixels apart, one team each, its top slot the leader.
    for (int n = 1; n <= kRoleSlotCount; ++n) {
        // Example: n = 7 gives team 1 and row 1, so x = 4 + 36 + 96 = 136, y = 4 + 16 + 20 = 40
        // and id kSlotFirst + 6.
        const int team = (n - 1) / 5;
        const int row = (n - 1) % 5;
        slots_[static_cast<std::size_t>(n - 1)] =
            control(L"COMBOBOX", "", comboStyle, kTeamGroupX + 36 + 96 * team, kTeamGroupY + 16 + 20 * row, 96,
                    20 + kComboListHeight, kSlotFirst + n - 1);
        // The blank first item means no window; slotWindow returns 0 when index 0 or nothing is
        // selected.
        SendMessageW(slots_[static_cast<std::size_t>(n - 1)], CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L""));
        // The slot's handle is also kept as an integer in the shared process state.
        state_.roleSlots[static_cast<std::size_t>(n - 1)] =
            reinterpret_cast<std::uintptr_t>(slots_[static_cast<std::size_t>(n - 1)]);
    }

    control(L"STATIC", texts::kBuyerLabel, 0, kFishGroupX + 8, kFishGroupY + 16, 51, 20, 0);
    buyer_ = control(L"COMBOBOX", "", comboStyle, kFishGroupX + 60, kFishGroupY + 16, 72, 20 + kComboListHeight,
                     kBuyerCombo);
    for (const char* item : texts::kBuyers) {
        SendMessageW(buyer_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widenGbk(item).c_str()));
    }
    // Index 0 is selected to match the initial shownBuyer_ of 0.
    SendMessageW(buyer_, CB_SETCURSEL, 0, 0);
    // Fish boxes 1 to 5 form the left column (x 14, width 48) and 6 to 10 the right one (x 74,
    // width 56). Example: k = 8 gives column 1 and row 2, so x = 74, y = 128 + 40 + 32 = 200 and
    // id kFishFirst + 7.
    for (int k = 1; k <= 10; ++k) {
        const int column = (k - 1) / 5;
        const int row = (k - 1) % 5;
        fishBoxes_[static_cast<std::size_t>(k - 1)] =
            control(L"BUTTON", texts::kFishCaptions[k - 1], checkStyle, kFishGroupX + (column == 0 ? 10 : 70),
                    kFishGroupY + 40 + 16 * row, column == 0 ? 48 : 56, 14, kFishFirst + k - 1);
    }

    stopOnTrouble_ = control(L"BUTTON", texts::kStopOnTrouble, checkStyle, 148, 136, 116, 12, kStopOnTroubleBox);
    control(L"STATIC", texts::kAlarmLabel, 0, 151, 156, 73, 12, 0);
    alarm_ = control(L"COMBOBOX", "", comboStyle, 224, 152, 72, 20 + kComboListHeight, kAlarmCombo);
    control(L"STATIC", texts::kInputLabel, 0, 152, 180, 48, 12, 0);
    input_ = control(L"COMBOBOX", "", comboStyle, 204, 176, 76, 20 + kComboListHeight, kInputCombo);
    control(L"STATIC", texts::kFlashLabel, 0, 152, 206, 72, 12, 0);
    flash_ = control(L"COMBOBOX", "", comboStyle, 224, 202, 84, 20 + kComboListHeight, kFlashCombo);
    for (const char* item : texts::kAlarmMethods) {
        SendMessageW(alarm_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widenGbk(item).c_str()));
    }
    for (const char* item : texts::kInputMethods) {
        SendMessageW(input_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widenGbk(item).c_str()));
    }
    for (const char* item : texts::kFlashHelp) {
        SendMessageW(flash_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widenGbk(item).c_str()));
    }
    for (HWND c : {alarm_, input_, flash_}) SendMessageW(c, CB_SETCURSEL, 0, 0);
    fastReeling_ = control(L"BUTTON", texts::kFastReeling, checkStyle, 148, 230, 92, 12, kFastReelingBox);

    // A read-only edit asks its parent for colours with WM_CTLCOLORSTATIC; handle answers with
    // white.
    help_ = control(L"EDIT", texts::kHelpText, ES_MULTILINE | ES_READONLY | WS_BORDER, 4, 256, 304, 52, kHelpEdit);
    control(L"BUTTON", texts::kHotkeyButton, BS_PUSHBUTTON | WS_TABSTOP, 316, 272, 72, 20, kHotkeyButtonId);
}

HWND MainWindow::comboOf(Combo c) const {
    switch (c) {
        case Combo::Buyer: return buyer_;
        case Combo::Alarm: return alarm_;
        case Combo::Input: return input_;
        case Combo::Flash: return flash_;
    }
    return nullptr;
}

// CB_GETCURSEL returns CB_ERR when nothing is selected, and that is reported as -1.
int MainWindow::selection(Combo c) const {
    const LRESULT sel = SendMessageW(comboOf(c), CB_GETCURSEL, 0, 0);
    return sel == CB_ERR ? -1 : static_cast<int>(sel);
}

// Example: with 3 items, position 7 becomes 2. Any negative position, or an empty combo, sends -1,
// which clears the selection.
void MainWindow::select(Combo c, int position) {
    HWND box = comboOf(c);
    const int count = static_cast<int>(SendMessageW(box, CB_GETCOUNT, 0, 0));
    if (position >= count) position = count - 1;
    // CB_SETCURSEL raises no selection notification: a load is not a user choice.
    SendMessageW(box, CB_SETCURSEL, position < 0 ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(position), 0);
    // Only shownBuyer_ follows the loaded buyer; the fish boxes change only when the caller runs
    // showFishRow.
    if (c == Combo::Buyer) shownBuyer_ = selection(Combo::Buyer);
    mirrorSettings();
}

bool MainWindow::checked(Check c) const {
    HWND box = c == Check::StopOnTrouble ? stopOnTrouble_ : fastReeling_;
    return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// BM_SETCHECK raises no BN_CLICKED, so the settings are mirrored here directly.
void MainWindow::setChecked(Check c, bool on) {
    HWND box = c == Check::StopOnTrouble ? stopOnTrouble_ : fastReeling_;
    SendMessageW(box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    mirrorSettings();
}

bool MainWindow::fishBoxChecked(int k) const {
    return SendMessageW(fishBoxes_[static_cast<std::size_t>(k - 1)], BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Only the box changes; fishSelection is updated by storeFishRow.
void MainWindow::setFishBox(int k, bool on) {
    SendMessageW(fishBoxes_[static_cast<std::size_t>(k - 1)], BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Index 0 is the blank item, so it yields 0. Other items carry the window stored by refillSlot.
WindowHandle MainWindow::slotWindow(int n) const {
    HWND box = slot(n);
    const LRESULT sel = SendMessageW(box, CB_GETCURSEL, 0, 0);
    if (sel == CB_ERR || sel <= 0) return 0;
    return static_cast<WindowHandle>(SendMessageW(box, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
}

void MainWindow::enableSlot(int n, bool on) { EnableWindow(slot(n), on ? TRUE : FALSE); }

void MainWindow::showFishRow() {
    const auto row = showNpcFishSelection(state_.fishSelection, shownBuyer_);
    if (!row) return;  // no buyer chosen: there is no row to show
    for (int k = 1; k <= kFishKindCount; ++k) setFishBox(k, (*row)[static_cast<std::size_t>(k - 1)]);
}

// The ticks are filed under shownBuyer_, the buyer whose row the boxes have been showing.
void MainWindow::storeFishRow() {
    FishRow ticks{};
    for (int k = 1; k <= kFishKindCount; ++k) ticks[static_cast<std::size_t>(k - 1)] = fishBoxChecked(k);
    storeNpcFishSelection(state_.fishSelection, shownBuyer_, ticks);
}

// Resetting the list drops the current choice. Candidates are fetched anew on every drop-down, and
// items that fail to add get no item data.
void MainWindow::refillSlot(int n) {
    HWND box = slot(n);
    SendMessageW(box, CB_RESETCONTENT, 0, 0);
    SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L""));
    if (!hooks_.slotCandidates) return;
    for (const auto& [name, window] : hooks_.slotCandidates(n)) {
        const LRESULT at = SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widenGbk(name).c_str()));
        if (at >= 0) SendMessageW(box, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(window));
    }
}

void MainWindow::mirrorSettings() {
    // Before createControls has run there is nothing to read.
    if (alarm_ == nullptr) return;
    settings_.alarmMethod.store(static_cast<AlarmMethod>(selection(Combo::Alarm)));
    settings_.flashFishHelp.store(selection(Combo::Flash));
    settings_.inputMethod.store(selection(Combo::Input));
    settings_.buyer.store(selection(Combo::Buyer));
    settings_.stopOnTrouble.store(checked(Check::StopOnTrouble));
    settings_.fastReeling.store(checked(Check::FastReeling));
}

void MainWindow::onCommand(int id, int code, HWND) {
    // Example: id kSlotFirst + 4 is slot 5.
    if (id >= kSlotFirst && id < kSlotFirst + kRoleSlotCount) {
        // The slot that drops down is the one refilled: the notification names
        // it, wherever the mouse pointer rests.
        if (code == CBN_DROPDOWN) refillSlot(id - kSlotFirst + 1);
        return;
    }
    switch (id) {
        case kBuyerCombo:
            // Clicks on the fish boxes themselves are not handled, so ticks reach fishSelection
            // only on these buyer-combo events, on a buyer change, and through storeFishRow calls
            // from outside.
            if (code == CBN_DROPDOWN || code == CBN_KILLFOCUS) {
                storeFishRow();
            } else if (code == CBN_SELCHANGE) {
                // Store the row still shown before showing the new buyer's, so a
                // change by keyboard loses no ticks either.
                storeFishRow();
                shownBuyer_ = selection(Combo::Buyer);
                showFishRow();
                mirrorSettings();
            }
            break;
        case kAlarmCombo:
        case kInputCombo:
        case kFlashCombo:
            // Other notifications from these combos leave the settings as they are.
            if (code == CBN_SELCHANGE) mirrorSettings();
            break;
        case kStopOnTroubleBox:
        case kFastReelingBox:
            if (code == BN_CLICKED) mirrorSettings();
            break;
        case kHotkeyButtonId:
            if (code == BN_CLICKED && hooks_.hotkeyButton) hooks_.hotkeyButton();
            break;
        default:
            break;
    }
}

// window_ is set here, before CreateWindowExW returns, so handle() can use it for creation-time
// messages.
LRESULT CALLBACK MainWindow::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        self->window_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
    return self->handle(msg, wp, lp);
}

LRESULT MainWindow::handle(UINT msg, WPARAM wp, LPARAM lp) {
    HWND hwnd = window_;
    switch (msg) {
        case WM_COMMAND:
            onCommand(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp));
            return 0;
        case WM_HOTKEY:
            // wp is the id the hotkey was registered with.
            if (hooks_.hotkey) hooks_.hotkey(static_cast<int>(wp));
            return 0;
        case kRunPostedWorkMessage:
            if (hooks_.postedWork) hooks_.postedWork();
            return 0;
        case WM_NCHITTEST: {
            // Dragging any point of the client area moves the window.
            const LRESULT hit = DefWindowProcW(window_, msg, wp, lp);
            // Children do their own hit testing, so they stay clickable; only the bare client area
            // acts as a caption that the system drags.
            return hit == HTCLIENT ? HTCAPTION : hit;
        }
        case WM_CTLCOLORSTATIC:
            // Only the help edit is painted white; other statics keep the default colours.
            if (reinterpret_cast<HWND>(lp) == help_) {
                SetBkColor(reinterpret_cast<HDC>(wp), RGB(255, 255, 255));
                return reinterpret_cast<LRESULT>(white_);
            }
            break;
        case WM_ACTIVATE:
            // A minimised main window leaves the taskbar and lives in the tray.
            if (LOWORD(wp) == WA_INACTIVE && IsIconic(window_)) ShowWindow(window_, SW_HIDE);
            break;
        case WM_SIZE:
            // Minimising with the box or the system menu hides the window as well.
            if (wp == SIZE_MINIMIZED) ShowWindow(window_, SW_HIDE);
            break;
        case WM_CLOSE:
            // The close box never closes the window itself: it asks for the confirmed exit.
            if (hooks_.closeRequested) hooks_.closeRequested();
            // Returning 0 keeps DefWindowProcW from destroying the window.
            return 0;
        case WM_DESTROY:
            // WM_DESTROY arrives while the children still exist, so the hook can still read their
            // selections.
            if (hooks_.destroying) hooks_.destroying();
            return 0;
        case WM_NCDESTROY:
            // Later messages go to DefWindowProcW, and the destructor skips DestroyWindow.
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            window_ = nullptr;
            break;
        default:
            break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace fr::win32
