#include <string>

#include "platform/resources.h"
#include "platform/win32/scoped_win.h"

namespace fr {

std::span<const std::uint8_t> embeddedResource(std::string_view name) {
    const std::wstring wide(name.begin(), name.end());  // resource names are ASCII
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC info = FindResourceW(module, wide.c_str(), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (info == nullptr) return {};
    HGLOBAL loaded = LoadResource(module, info);
    if (loaded == nullptr) return {};
    const void* bytes = LockResource(loaded);
    const DWORD size = SizeofResource(module, info);
    if (bytes == nullptr) return {};
    return {static_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(size)};
}

}  // namespace fr
