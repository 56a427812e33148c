/*
 * Reads and replaces a whole file named by a GBK path, through the wide Win32 API. readAll opens
 * the file with full sharing, sizes a buffer from its length and reads it in chunks of at most
 * kChunk. replaceAll writes a temporary file in the target's directory, flushes and closes it,
 * then renames it over the target; if any of those steps fails it falls back to overwriteInPlace.
 * ScopedFile closes each handle on every return, and writeAll loops because one WriteFile may
 * write fewer bytes than asked.
 */
#include "platform/win32/win32_byte_file.h"

#include "platform/win32/gbk_text.h"
#include "platform/win32/scoped_win.h"

namespace fr::win32 {
namespace {

class ScopedFile {
public:
    explicit ScopedFile(HANDLE handle) : handle_(handle) {}
    ~ScopedFile() {
        if (valid()) CloseHandle(handle_);
    }
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;
    // Both INVALID_HANDLE_VALUE, which a failed CreateFileW returns, and null count as no handle.
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }
    // Closes now; false when the close failed (buffered data may be lost).
    bool close() {
        const bool ok = CloseHandle(handle_) != 0;
        // Marked invalid so the destructor does not close the handle a second time.
        handle_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE handle_;
};

// 1 MiB: each request fits in a DWORD whatever the total size. A 3 MiB write, for example, takes
// three calls.
constexpr DWORD kChunk = 1u << 20;

bool writeAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD want = bytes.size() < kChunk ? static_cast<DWORD>(bytes.size()) : kChunk;
        DWORD written = 0;
        // Zero bytes written counts as failure; otherwise the loop would never end.
        if (!WriteFile(file, bytes.data(), want, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace

Win32ByteFile::Win32ByteFile(std::string gbkPath) : path_(widenGbk(gbkPath)) {
    const std::size_t slash = path_.find_last_of(L"/\\");
    // For example, "C:\a\b.cfg" gives "C:\a", "\b.cfg" keeps the root "\", and a bare "b.cfg"
    // gives ".".
    directory_ = slash == std::wstring::npos ? std::wstring(L".") : path_.substr(0, slash == 0 ? 1 : slash);
}

ByteFileRead Win32ByteFile::readAll(std::string& bytes) {
    bytes.clear();
    // Delete sharing lets replaceAll's rename go ahead while a read holds the file open.
    ScopedFile file(CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ByteFileRead::missing
                                                                              : ByteFileRead::failed;
    }
    LARGE_INTEGER size{};
    // Negative sizes and sizes over 1 GiB are refused before any memory is allocated.
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 || size.QuadPart > (1ll << 30)) {
        return ByteFileRead::failed;
    }
    std::string content(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t done = 0;
    while (done < content.size()) {
        const std::size_t left = content.size() - done;
        const DWORD want = left < kChunk ? static_cast<DWORD>(left) : kChunk;
        DWORD got = 0;
        if (!ReadFile(file.get(), content.data() + done, want, &got, nullptr)) return ByteFileRead::failed;
        if (got == 0) break;  // the file shrank meanwhile
        done += got;
    }
    // Trims the buffer to the bytes actually read, in case the file shrank.
    content.resize(done);
    bytes = std::move(content);
    return ByteFileRead::ok;
}

bool Win32ByteFile::replaceAll(std::string_view bytes) {
    wchar_t temp[MAX_PATH + 1] = {};
    // With a unique value of 0, GetTempFileNameW creates an empty file named with "cfg" in
    // directory_. It fails, for example, when the directory is not writable.
    if (GetTempFileNameW(directory_.c_str(), L"cfg", 0, temp) != 0) {
        bool written = false;
        {
            // The inner scope closes the handle before the rename, and close() reports whether the
            // close succeeded.
            ScopedFile file(
                CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            written = file.valid() && writeAll(file.get(), bytes) && FlushFileBuffers(file.get()) && file.close();
        }
        // MOVEFILE_WRITE_THROUGH makes the call return only once the move is on disk.
        if (written && MoveFileExW(temp, path_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return true;
        }
        // A temporary file that cannot be removed is left beside the file.
        DeleteFileW(temp);
    }
    // Reached when the temporary name, the write or the rename failed.
    return overwriteInPlace(bytes);
}

bool Win32ByteFile::overwriteInPlace(std::string_view bytes) {
    // The rename fails while another program holds the file open without
    // delete sharing; the file is shared for reading and writing, so the same
    // bytes can still be written through it.
    ScopedFile file(CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    // OPEN_ALWAYS creates the file if it is missing. SetEndOfFile cuts off older, longer content:
    // a 100-byte file given 60 bytes ends at 60. While the write is under way, the file is not
    // whole.
    return file.valid() && writeAll(file.get(), bytes) && SetEndOfFile(file.get()) && FlushFileBuffers(file.get()) &&
           file.close();
}

}  // namespace fr::win32
