// fennrake.exe: the process-wide state is created before anything else runs
// and lives until the program ends.
#include <memory>
#include <string>

#include "platform/win32/gbk_text.h"
#include "platform/win32/scoped_win.h"
#include "app/shell_app.h"
#include "shell/process_state.h"

namespace {

// The program file's directory, without a trailing back-slash.
std::wstring programDirectory() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return L".";
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::wstring directory = programDirectory();
    SetCurrentDirectoryW(directory.c_str());

    auto state = std::make_unique<fr::ProcessState>();
    state->runDirectory = fr::win32::narrowToGbk(directory);

    return fr::win32::runShell(*state);
}
