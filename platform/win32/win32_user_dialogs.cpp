#include "platform/win32/win32_user_dialogs.h"

#include <cwchar>
#include <vector>

#include "platform/win32/gbk_text.h"
#include "platform/win32/scoped_win.h"
// After windows.h.
#include <shellapi.h>

namespace fr::win32 {

void Win32UserDialogs::showMessage(const std::string& caption, const std::string& text) {
    MessageBoxW(nullptr, widenGbk(text).c_str(), widenGbk(caption).c_str(), MB_OK | MB_TASKMODAL);
}

bool Win32UserDialogs::askYesNo(const std::string& caption, const std::string& text) {
    return MessageBoxW(nullptr, widenGbk(text).c_str(), widenGbk(caption).c_str(),
                       MB_YESNO | MB_TASKMODAL | MB_SETFOREGROUND) == IDYES;
}

void Win32UserDialogs::openAddress(const std::string& address) {
    if (address.empty()) return;
    // Nothing to report when no browser opens: the user sees nothing either way.
    ShellExecuteW(nullptr, L"open", widenGbk(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::string programFileVersion() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<unsigned char> info(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, info.data())) return {};
    // The first translation names the block that holds the strings.
    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translations = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &length) ||
        length < sizeof(Translation)) {
        return {};
    }
    wchar_t block[64];
    wsprintfW(block, L"\\StringFileInfo\\%04x%04x\\FileVersion", translations[0].language, translations[0].codePage);
    wchar_t* text = nullptr;
    if (!VerQueryValueW(info.data(), block, reinterpret_cast<void**>(&text), &length) || text == nullptr) return {};
    return narrowToGbk(std::wstring_view(text, wcsnlen(text, length)));
}

}  // namespace fr::win32
