// The shell's Win32 services: the settings file on disk under its GBK name,
// RegisterHotKey, and Winsock against a loopback server in this process.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "platform/fake/memory_byte_file.h"
#include "platform/win32/gbk_text.h"
#include "platform/win32/scoped_win.h"
#include "platform/win32/win32_byte_file.h"
#include "platform/win32/win32_hotkeys.h"
#include "platform/win32/win32_tcp.h"
#include "platform/win32/win32_user_dialogs.h"
#include "shell/settings_file.h"
#include "shell/update_check.h"
#include "tests/support/gbk.h"
#include "tests/support/shell_fakes.h"

namespace fr {
namespace {

using fr::testing::gbk;

// A fresh directory under the temporary directory, removed with its files.
class TempDirectory {
public:
    // Names the directory from the process id and the millisecond tick count, so separate runs of
    // the test binary, or objects created at different ticks, get distinct directories.
    TempDirectory() {
        wchar_t base[MAX_PATH + 1] = {};
        // GetTempPathW returns the path with a trailing backslash, so the new name is appended to
        // it directly.
        GetTempPathW(MAX_PATH, base);
        path_ = std::wstring(base) + L"fr_shell_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                std::to_wstring(GetTickCount());
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    // Deletes each entry that files() lists before removing the directory, because
    // RemoveDirectoryW removes only an empty directory.
    ~TempDirectory() {
        for (const std::wstring& name : files()) DeleteFileW((path_ + L"\\" + name).c_str());
        RemoveDirectoryW(path_.c_str());
    }
    const std::wstring& path() const { return path_; }
    // Lists entry names in the order the file system enumerates them, leaving out the "." and ".."
    // entries; returns an empty vector when the search cannot start, for example when the
    // directory is absent.
    std::vector<std::wstring> files() const {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found;
        HANDLE h = FindFirstFileW((path_ + L"\\*").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE) return names;
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") names.push_back(name);
        } while (FindNextFileW(h, &found));
        FindClose(h);
        return names;
    }

private:
    std::wstring path_;
};

// A read before any write reports missing and clears the out buffer ("x" becomes empty); each
// write then replaces the whole content rather than appending.
TEST(Win32Shell, TheSettingsFileIsReplacedWholeUnderItsGbkName) {
    TempDirectory dir;
    const std::string path = win32::narrowToGbk(dir.path()) + "/" + gbk("配置.ini");
    win32::Win32ByteFile file(path);
    std::string bytes = "x";
    EXPECT_EQ(file.readAll(bytes), ByteFileRead::missing);
    EXPECT_EQ(bytes, "");

    // The explicit length keeps the bytes after the embedded NUL, which the char-pointer
    // constructor would stop at, so the round trip covers NUL and control bytes.
    const std::string first = std::string("[a]\r\nk=\x01\x02\0\x1A\r\n", 12);
    ASSERT_TRUE(file.replaceAll(first));
    ASSERT_EQ(file.readAll(bytes), ByteFileRead::ok);
    EXPECT_EQ(bytes, first);
    ASSERT_TRUE(file.replaceAll("second"));
    ASSERT_EQ(file.readAll(bytes), ByteFileRead::ok);
    EXPECT_EQ(bytes, "second");
    // One file, by its Chinese name; no temporary file left beside it.
    EXPECT_EQ(dir.files(), std::vector<std::wstring>{L"\u914d\u7f6e.ini"});

    // The settings batches through the real file.
    FishingSettings saved;
    // Non-default values for npc and one fish entry let the loaded settings be told apart from a
    // default-constructed FishingSettings.
    saved.npc = 2;
    saved.fish[20] = 2;
    // Empties the file so the save and the load below see no leftover text from the earlier
    // writes.
    ASSERT_TRUE(file.replaceAll(""));
    ASSERT_TRUE(saveFishingSettings(file, saved));
    const FishingSettings loaded = loadFishingSettings(file);
    EXPECT_EQ(loaded.npc, 2);
    EXPECT_EQ(loaded.fish, saved.fish);
}

// A path under a directory that does not exist reads as an absent file, and replaceAll returns
// false rather than creating the directories.
TEST(Win32Shell, AFileInAMissingDirectoryReadsAsMissingAndCannotBeWritten) {
    TempDirectory dir;
    win32::Win32ByteFile file(win32::narrowToGbk(dir.path()) + "/no/such/" + gbk("配置.ini"));
    std::string bytes;
    EXPECT_EQ(file.readAll(bytes), ByteFileRead::missing);
    EXPECT_FALSE(file.replaceAll("x"));
}

// Owns a raw handle for one scope and closes it unless it is INVALID_HANDLE_VALUE, the value
// CreateFileW returns on failure; copying is deleted so the handle is closed only once.
class HeldFile {
public:
    explicit HeldFile(HANDLE handle) : handle_(handle) {}
    ~HeldFile() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// Another program (an editor, a second copy of fennrake) holding "配置.ini" open
// while a save runs. Held with read and write sharing but no delete sharing,
// the file cannot be renamed over; the save used to be dropped silently and
// the file kept its old bytes. Held without write sharing, no save can work
// and the failure is reported with the file unchanged.
TEST(Win32Shell, ASaveWhileAnotherProgramHoldsTheFileOpenIsWrittenInPlaceWhenSharingAllows) {
    // Each case pairs the sharing mode granted by the other holder with whether the save is
    // expected to succeed.
    struct Case {
        const char* what;
        DWORD share;
        bool saved;
    } cases[] = {
        {"read and write sharing", FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {"read sharing only", FILE_SHARE_READ, false},
    };
    // Longer than what the save writes, so a write in place must also cut the file.
    const std::string old = gbk("[程序]\r\n启动键=122\r\n") + std::string(300, ';');
    FishingSettings settings;
    settings.npc = 3;
    // The expected bytes come from saving the same settings into an in-memory file, so the test
    // compares against the save's own output rather than a fixed text.
    MemoryByteFile expected(old);
    ASSERT_TRUE(saveFishingSettings(expected, settings));

    for (const Case& c : cases) {
        TempDirectory dir;
        // Wide path to the same file, used to open it directly through CreateFileW the way another
        // program would.
        const std::wstring widePath = dir.path() + L"\\\u914d\u7f6e.ini";
        win32::Win32ByteFile file(win32::narrowToGbk(dir.path()) + "/" + gbk("配置.ini"));
        ASSERT_TRUE(file.replaceAll(old)) << c.what;
        std::string bytes;
        {
            // Opened for reading and writing with the case's share mode and without
            // FILE_SHARE_DELETE, so while it is held the save cannot rename over or delete the
            // file.
            HeldFile holder(CreateFileW(widePath.c_str(), GENERIC_READ | GENERIC_WRITE, c.share, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_NE(holder.get(), INVALID_HANDLE_VALUE) << c.what;
            EXPECT_EQ(saveFishingSettings(file, settings), c.saved) << c.what;
            // The holder reads what a reader opening the file afresh reads.
            char held[1024] = {};
            DWORD got = 0;
            ASSERT_TRUE(ReadFile(holder.get(), held, sizeof held, &got, nullptr)) << c.what;
            EXPECT_EQ(std::string(held, got), c.saved ? expected.content() : old) << c.what;
        }
        // After the holder closes, reading through the byte file must give the same bytes; loading
        // gives npc 3 only when the save succeeded and 0 otherwise.
        ASSERT_EQ(file.readAll(bytes), ByteFileRead::ok) << c.what;
        EXPECT_EQ(bytes, c.saved ? expected.content() : old) << c.what;
        EXPECT_EQ(loadFishingSettings(file).npc, c.saved ? 3 : 0) << c.what;
        // Both outcomes must leave exactly one entry, so neither an in-place save nor a failed
        // save may leave a temporary file behind.
        EXPECT_EQ(dir.files(), std::vector<std::wstring>{L"\u914d\u7f6e.ini"}) << c.what << ": a file left beside it";
    }
}

// A STATIC-class window created without WS_VISIBLE, so it is never shown; it only owns hotkey
// registrations and is destroyed with the object.
class HiddenWindow {
public:
    HiddenWindow()
        : window_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleW(nullptr),
                                  nullptr)) {}
    ~HiddenWindow() { DestroyWindow(window_); }
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;
    // Converts the HWND to the integer WindowHandle type that the registrar and
    // applyHotkeySettings take.
    WindowHandle handle() const { return reinterpret_cast<WindowHandle>(window_); }

private:
    HWND window_;
};

// Registration is keyed by the key combination rather than the id: a second id on the same
// combination is refused, and unregistering the first id frees the combination for a third id.
TEST(Win32Shell, RegisterHotKeyRefusesASecondRegistrationOfTheSameKey) {
    HiddenWindow window;
    ASSERT_NE(window.handle(), 0u);
    win32::Win32HotkeyRegistrar registrar;
    constexpr std::int32_t kAllModifiers = 7;
    constexpr std::int32_t kF13 = 124;
    ASSERT_TRUE(registrar.registerHotkey(window.handle(), 1, kAllModifiers, kF13));
    EXPECT_FALSE(registrar.registerHotkey(window.handle(), 2, kAllModifiers, kF13));
    registrar.unregisterHotkey(window.handle(), 1);
    EXPECT_TRUE(registrar.registerHotkey(window.handle(), 3, kAllModifiers, kF13));
    registrar.unregisterHotkey(window.handle(), 3);

    // The apply sequence on the real registrar: a combination held elsewhere is
    // refused and the previous one registered again.
    HotkeyTables tables;
    // Two hotkeys with the same modifiers on two adjacent key codes.
    tables.modifiers = {kAllModifiers, kAllModifiers};
    tables.keys = {kF13, kF13 + 1};
    MemoryByteFile settings;
    fr::testing::RecordingDialogs dialogs;
    // The first apply registers both hotkeys on the window and has an in-memory settings file to
    // save into, while the dialogs record any message.
    ASSERT_TRUE(applyHotkeySettings(tables, registrar, window.handle(), settings, dialogs, nullptr));
    HiddenWindow other;
    // A second window takes the combination that the start hotkey is moved to next, so the
    // following apply finds that combination held.
    ASSERT_TRUE(registrar.registerHotkey(other.handle(), 1, kAllModifiers, kF13 + 2));
    tables.keys[kStartHotkey] = kF13 + 2;
    // The apply fails and shows exactly one message. It then puts the start hotkey back on its
    // previous key, which the test checks by having the other window fail to register that key.
    EXPECT_FALSE(applyHotkeySettings(tables, registrar, window.handle(), settings, dialogs, nullptr));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_FALSE(registrar.registerHotkey(other.handle(), 2, kAllModifiers, kF13)) << "F13 is registered again";
    registrar.unregisterHotkey(other.handle(), 1);
    // Cleans up using the ids held in tables, since those are the ids the apply registered under.
    registrar.unregisterHotkey(window.handle(), tables.ids[kStartHotkey]);
    registrar.unregisterHotkey(window.handle(), tables.ids[kStopHotkey]);
}

// One connection on 127.0.0.1 served on a thread: takes the 2-byte request and
// answers, or holds the connection without answering until the client closes.
class LoopbackServer {
public:
    // Each WSAStartup here is paired with WSACleanup in the destructor. The listener binds
    // loopback with sin_port left zero, so the system picks a free port.
    explicit LoopbackServer(std::optional<std::string> answer) : answer_(std::move(answer)) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listen_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof at;
        if (bind(listen_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(listen_, 1) != 0 ||
            getsockname(listen_, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
            ADD_FAILURE() << "no loopback listener";
        }
        // The chosen port is read back through getsockname. The thread starts only after port_ and
        // the listener are set, because serve uses them.
        port_ = ntohs(at.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // Joins before closing the listener so serve never uses a closed socket; serve ends within its
    // select limits.
    ~LoopbackServer() {
        if (thread_.joinable()) thread_.join();
        closesocket(listen_);
        WSACleanup();
    }
    std::uint16_t port() const { return port_; }
    // Joins the server thread first so that request_ is complete and no longer being written when
    // it is read; later calls and the destructor find the thread already joined.
    std::string request() {
        if (thread_.joinable()) thread_.join();
        return request_;
    }

private:
    // Waits up to five seconds for data or a pending connection and returns false on timeout or
    // error, which bounds every wait in serve. Winsock ignores the first argument of select.
    static bool readable(SOCKET s) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval limit{5, 0};
        return select(0, &set, nullptr, nullptr, &limit) > 0;
    }
    // Accepts one client and collects at least the 2 request bytes, which recv may deliver in
    // parts. It then either sends the answer, or keeps reading until the client closes or five
    // quiet seconds pass, acting as a server that never replies.
    void serve() {
        if (!readable(listen_)) return;
        const SOCKET client = accept(listen_, nullptr, nullptr);
        if (client == INVALID_SOCKET) return;
        char buffer[16];
        while (request_.size() < 2 && readable(client)) {
            const int got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request_.append(buffer, static_cast<std::size_t>(got));
        }
        if (answer_) {
            send(client, answer_->data(), static_cast<int>(answer_->size()), 0);
        } else {
            while (readable(client) && recv(client, buffer, sizeof buffer, 0) > 0) {
            }
        }
        closesocket(client);
    }

    std::optional<std::string> answer_;
    SOCKET listen_ = INVALID_SOCKET;
    std::uint16_t port_ = 0;
    std::string request_;
    std::thread thread_;
};

// Points the update check at the loopback server. Only the receive timeout varies, so the
// silent-server case can be made to end quickly.
UpdateCheckSettings loopbackSettings(std::uint16_t port, int receiveMs) {
    UpdateCheckSettings s;
    s.serverHost = "127.0.0.1";
    s.port = port;
    s.downloadPageAddress = "https://downloads.example/";
    s.connectTimeoutMs = 2000;
    s.sendTimeoutMs = 2000;
    s.receiveTimeoutMs = receiveMs;
    return s;
}

TEST(Win32Shell, TheUpdateCheckSpeaksTheProtocolOverWinsock) {
    win32::Win32TcpClient tcp;
    EXPECT_EQ(tcp.resolveIpv4("127.0.0.1"), "127.0.0.1");
    const std::string version = win32::programFileVersion();
    EXPECT_EQ(version, "1.0.6.1");
    {
        // The answer contains an embedded NUL, so its 9 bytes are given explicitly.
        LoopbackServer server(std::string("\x26\x04notes\0x", 9));  // 1062
        fr::testing::RecordingDialogs dialogs;
        // The recorded question is declined; the test checks only its text.
        dialogs.answerYes = false;
        checkForUpdate(loopbackSettings(server.port(), 2000), tcp, dialogs, version, 1);
        // request() joins the server thread, so by this point the server has received the request
        // and sent its answer.
        EXPECT_EQ(server.request(), std::string("\0\x01", 2));
        ASSERT_EQ(dialogs.questions.size(), 1u);
        EXPECT_EQ(dialogs.questions[0].text, gbk("当前版本：v1.0.6.1\r\n最新版本：v1.0.6.2\r\n更新内容：\r\nnotes\r\n"
                                                 "是否立刻下载最新版本？"));
    }
    {
        // A server that accepts and reads the request but never answers.
        LoopbackServer server(std::nullopt);
        fr::testing::RecordingDialogs dialogs;
        const auto began = std::chrono::steady_clock::now();
        // With a 200 ms receive limit, the check must give up well within the four seconds
        // asserted below and must show no question.
        checkForUpdate(loopbackSettings(server.port(), 200), tcp, dialogs, version, 1);
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(4));
        EXPECT_TRUE(dialogs.questions.empty());
    }
}

}  // namespace
}  // namespace fr
