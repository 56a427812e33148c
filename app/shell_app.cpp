#include "app/shell_app.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/hotkey_window.h"
#include "app/main_window.h"
#include "app/tray.h"
#include "automation/message_lines.h"
#include "automation/start_stop.h"
#include "automation/worker_settings.h"
#include "automation/workers.h"
#include "game/game_windows.h"
#include "game/input.h"
#include "platform/win32/gbk_text.h"
#include "platform/win32/win32_byte_file.h"
#include "platform/win32/win32_draw_panel.h"
#include "platform/win32/win32_hotkeys.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_tcp.h"
#include "platform/win32/win32_user_dialogs.h"
#include "shell/display_check.h"
#include "shell/hotkeys.h"
#include "shell/settings_file.h"
#include "shell/team_slots.h"
#include "shell/texts.h"
#include "shell/ui_texts.h"
#include "shell/update_check.h"

namespace fr::win32 {

namespace {

constexpr int kAltKey = 18;

DisplayMode currentDisplayMode() {
    ScopedGetDC screen(nullptr);
    return DisplayMode{GetDeviceCaps(screen.get(), HORZRES), GetDeviceCaps(screen.get(), VERTRES),
                       GetDeviceCaps(screen.get(), BITSPIXEL), GetDeviceCaps(screen.get(), VREFRESH)};
}

int messageBox(const std::string& text, UINT flags) {
    return MessageBoxW(nullptr, widenGbk(text).c_str(), widenGbk(texts::kDefaultCaption).c_str(),
                       flags | MB_TASKMODAL | MB_SETFOREGROUND);
}

// Offers to switch the display to 32-bit colour; false when the user cancels.
bool passDisplayCheck() {
    const DisplayCheck check = checkDisplayMode(kDisplayRequirement, currentDisplayMode());
    if (!check.failed) return true;
    if (messageBox(displayOfferText(check), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return false;
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    auto set = [&](DWORD field, DWORD& slot, std::int32_t value) {
        if (value == 0) return;  // a field of 0 is left as the system has it
        slot = static_cast<DWORD>(value);
        mode.dmFields |= field;
    };
    set(DM_PELSWIDTH, mode.dmPelsWidth, check.wanted.width);
    set(DM_PELSHEIGHT, mode.dmPelsHeight, check.wanted.height);
    set(DM_BITSPERPEL, mode.dmBitsPerPel, check.wanted.colourDepth);
    set(DM_DISPLAYFREQUENCY, mode.dmDisplayFrequency, check.wanted.refreshRate);
    if (ChangeDisplaySettingsW(&mode, CDS_UPDATEREGISTRY) != DISP_CHANGE_SUCCESSFUL) {
        messageBox(texts::kDisplayChangeFailed, MB_OK | MB_ICONWARNING);
    }
    return true;
}

// Raises the priority class of the process that owns the window; only the
// six classes of the system are accepted.
bool setWindowProcessPriority(HWND window, DWORD priorityClass) {
    switch (priorityClass) {
        case NORMAL_PRIORITY_CLASS:
        case IDLE_PRIORITY_CLASS:
        case HIGH_PRIORITY_CLASS:
        case REALTIME_PRIORITY_CLASS:
        case BELOW_NORMAL_PRIORITY_CLASS:
        case ABOVE_NORMAL_PRIORITY_CLASS:
            break;
        default:
            return false;
    }
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = OpenProcess(PROCESS_SET_INFORMATION, FALSE, processId);
    if (process == nullptr) return false;
    const BOOL ok = SetPriorityClass(process, priorityClass);
    CloseHandle(process);
    return ok != FALSE;
}

// The team slots of the main window as the automation reaches them. Work
// that a worker leaves for the user-interface thread waits in a queue; a
// private message to the main window has that thread run it.
class MainWindowSlots : public TeamSlotControls {
public:
    explicit MainWindowSlots(MainWindow& main) : main_(main) {}

    // Where posted work is announced; nullptr once the main window is going.
    void setTarget(HWND window) { target_.store(window); }

    WindowHandle chosenWindow(int slot) override { return main_.slotWindow(slot); }
    void setSlotEnabled(int slot, bool enabled) override { main_.enableSlot(slot, enabled); }
    void postToUiThread(std::function<void()> task) override {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            queued_.push_back(std::move(task));
        }
        // Without a main window nobody runs the queue; the work is dropped with it.
        if (HWND target = target_.load()) PostMessageW(target, kRunPostedWorkMessage, 0, 0);
    }
    // User-interface thread: runs what has been posted so far.
    void runPosted() {
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            tasks.swap(queued_);
        }
        for (auto& task : tasks) task();
    }

private:
    MainWindow& main_;
    std::atomic<HWND> target_{nullptr};
    std::mutex mutex_;
    std::vector<std::function<void()>> queued_;  // guarded by mutex_
};

class ShellApp {
public:
    explicit ShellApp(ProcessState& state)
        : state_(state),
          settingsFile_(settingsFilePath(state)),
          main_(state, state.settings, mainHooks()),
          tray_(trayHooks()),
          slots_(main_),
          automationServices_{WorkerContext{platform_, state_, masks_, panel_}, slots_, nullptr, nullptr},
          automation_{[this] { startAutomation(automationServices_); }, [this] { stopAutomation(automationServices_); },
                      [this] { stopWorkerThreads(platform_, state_); }} {}

    int run() {
        // Hotkey defaults: start F11, stop End, no modifier, nothing registered.
        state_.hotkeys.callbacks = {automation_.start, automation_.stop};
        state_.hotkeys.keys = {kDefaultStartKey, kDefaultStopKey};

        if (!passDisplayCheck()) return 0;  // Cancel: nothing was created
        state_.editionCode = 1;
        startUpdateCheck();
        tray_.create();
        if (!main_.create()) return 1;
        state_.mainWindow = reinterpret_cast<WindowHandle>(main_.handle());
        slots_.setTarget(main_.handle());
        onMainWindowCreated();
        main_.show();

        loadHotkeySettings(state_.hotkeys, settingsFile_, nullptr);
        applyHotkeySettings(state_.hotkeys, registrar_, state_.mainWindow, settingsFile_, dialogs_, nullptr);

        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        return 0;
    }

    const MessageMasks& masks() const { return masks_; }

private:
    MainWindowHooks mainHooks() {
        MainWindowHooks h;
        h.closeRequested = [this] { confirmAndExit(); };
        h.destroying = [this] { onMainWindowDestroy(); };
        h.hotkeyButton = [this] { openHotkeyWindow(); };
        h.hotkey = [this](int id) { onHotkey(id); };
        h.postedWork = [this] { slots_.runPosted(); };
        h.slotCandidates = [this](int slot) {
            std::array<WindowHandle, kRoleSlotCount> chosen{};
            for (int n = 1; n <= kRoleSlotCount; ++n) chosen[static_cast<std::size_t>(n - 1)] = main_.slotWindow(n);
            std::vector<std::pair<std::string, WindowHandle>> items;
            for (auto& c : teamSlotCandidates(platform_, state_, slot, chosen)) items.emplace_back(c.name, c.window);
            return items;
        };
        return h;
    }

    TrayHooks trayHooks() {
        TrayHooks h;
        h.showProgram = [this] { showProgramWindow(); };
        h.openDownloadPage = [this] { dialogs_.openAddress(buildDownloadPageAddress()); };
        h.exitRequested = [this] { confirmAndExit(); };
        return h;
    }

    void startUpdateCheck() {
        // Runs beside the user interface and ends by itself; start-up never waits for it.
        std::thread([] {
            Win32TcpClient tcp;
            Win32UserDialogs dialogs;
            checkForUpdate(buildUpdateCheckSettings(), tcp, dialogs, programFileVersion(), 1);
        }).detach();
    }

    void onMainWindowCreated() {
        setWindowProcessPriority(main_.handle(), ABOVE_NORMAL_PRIORITY_CLASS);
        const FishingSettings fs = loadFishingSettings(settingsFile_);
        main_.select(Combo::Alarm, fs.alarm);
        main_.select(Combo::Flash, fs.flashFish);
        main_.select(Combo::Buyer, fs.npc);
        main_.select(Combo::Input, fs.inputMethod);
        main_.setChecked(Check::StopOnTrouble, fs.stopOnTrouble);
        main_.setChecked(Check::FastReeling, fs.fastReel);
        setFishSelection(state_.fishSelection, fs.fish);
        if (fs.fishStored) main_.showFishRow();
        // No worker exists yet, so the panel is drawn on without its lock.
        masks_ = buildMessageMasks(panel_);
    }

    void showProgramWindow() {
        ShowWindow(main_.handle(), SW_SHOW);
        ShowWindow(main_.handle(), SW_SHOWNORMAL);
        SetForegroundWindow(main_.handle());
    }

    // Also while the hotkey window is open: its own message loop hands the
    // hotkeys to the main window, so End stops a running automation from
    // there too. A registered combination thus never reaches its boxes.
    void onHotkey(int id) { dispatchHotkey(state_.hotkeys, id); }

    void openHotkeyWindow() {
        HotkeyWindow::Actions actions;
        actions.load = [this](HotkeyWindowView& view) { loadHotkeySettings(state_.hotkeys, settingsFile_, &view); };
        actions.apply = [this](HotkeyWindowView& view) {
            applyHotkeySettings(state_.hotkeys, registrar_, state_.mainWindow, settingsFile_, dialogs_, &view);
        };
        actions.keyDown = [this](HotkeyEntry entry, int key, int modState) {
            return onHotkeyEditKeyDown(state_.hotkeys, entry, key, modState);
        };
        HotkeyWindow window(std::move(actions));
        window.runModal(main_.handle());
    }

    void confirmAndExit() {
        const std::string text =
            std::string(texts::kExitConfirmBefore) + texts::kEditionName + texts::kExitConfirmAfter;
        if (messageBox(text, MB_OKCANCEL) != IDOK) return;
        DestroyWindow(main_.handle());  // its destroy handler stops the workers and saves
        automation_.stopWorkerThreads();
        tray_.removeIcon();
        tray_.close();
        // A worker stopped in the middle of a chord must not leave Alt held.
        keyUp(platform_, kAltKey);
        PostQuitMessage(0);
    }

    void onMainWindowDestroy() {
        slots_.setTarget(nullptr);
        automation_.stopWorkerThreads();
        for (WindowHandle w : listGameWindows(platform_)) bringWindowOnScreen(platform_, w);
        main_.storeFishRow();
        FishingSettings fs;
        fs.alarm = main_.selection(Combo::Alarm);
        fs.flashFish = main_.selection(Combo::Flash);
        fs.npc = main_.selection(Combo::Buyer);
        fs.inputMethod = main_.selection(Combo::Input);
        fs.stopOnTrouble = main_.checked(Check::StopOnTrouble);
        fs.fastReel = main_.checked(Check::FastReeling);
        for (std::size_t i = 0; i < fs.fish.size(); ++i) fs.fish[i] = state_.fishSelection[i].load();
        saveFishingSettings(settingsFile_, fs);
    }

    ProcessState& state_;
    Win32Platform platform_;
    Win32ByteFile settingsFile_;
    Win32HotkeyRegistrar registrar_;
    Win32UserDialogs dialogs_;
    Win32DrawPanel panel_;
    MessageMasks masks_;
    MainWindow main_;
    TrayHost tray_;
    MainWindowSlots slots_;
    // The workers reach the masks, the drawing panel and the slots through
    // these; all of them outlive every worker (the exit stops the workers).
    AutomationServices automationServices_;
    AutomationEntryPoints automation_;
};

}  // namespace

int runShell(ProcessState& state) {
    auto app = std::make_unique<ShellApp>(state);
    return app->run();
}

}  // namespace fr::win32
