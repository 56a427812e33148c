#include "platform/win32/win32_tcp.h"

// winsock2.h must come before windows.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/win32/scoped_win.h"

namespace fr::win32 {
namespace {

class ScopedSocket {
public:
    explicit ScopedSocket(SOCKET s) : socket_(s) {}
    ~ScopedSocket() {
        if (socket_ != INVALID_SOCKET) closesocket(socket_);
    }
    ScopedSocket(const ScopedSocket&) = delete;
    ScopedSocket& operator=(const ScopedSocket&) = delete;
    SOCKET get() const { return socket_; }
    SOCKET release() {
        const SOCKET s = socket_;
        socket_ = INVALID_SOCKET;
        return s;
    }

private:
    SOCKET socket_;
};

enum class Wait { read, write };

// True when the socket became readable or writable within timeoutMs; a failed
// connect shows in the exception set and gives false.
bool waitFor(SOCKET s, Wait what, int timeoutMs) {
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(s, &ready);
    FD_SET(s, &failed);
    const int ms = timeoutMs < 0 ? 0 : timeoutMs;
    timeval limit{ms / 1000, (ms % 1000) * 1000};
    const int rc =
        what == Wait::read ? select(0, &ready, nullptr, &failed, &limit) : select(0, nullptr, &ready, &failed, &limit);
    return rc > 0 && FD_ISSET(s, &ready) && !FD_ISSET(s, &failed);
}

class Win32TcpConnection : public TcpConnection {
public:
    explicit Win32TcpConnection(SOCKET s) : socket_(s) {}

    bool send(std::string_view bytes, int timeoutMs) override {
        if (!waitFor(socket_.get(), Wait::write, timeoutMs)) return false;
        const int sent = ::send(socket_.get(), bytes.data(), static_cast<int>(bytes.size()), 0);
        return sent == static_cast<int>(bytes.size());
    }

    std::string receiveOnce(std::size_t maxBytes, int timeoutMs) override {
        if (!waitFor(socket_.get(), Wait::read, timeoutMs)) return {};
        std::string data(maxBytes, '\0');
        const int got = ::recv(socket_.get(), data.data(), static_cast<int>(data.size()), 0);
        if (got <= 0) return {};
        data.resize(static_cast<std::size_t>(got));
        return data;
    }

private:
    ScopedSocket socket_;
};

}  // namespace

Win32TcpClient::Win32TcpClient() {
    WSADATA data;
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

Win32TcpClient::~Win32TcpClient() {
    if (started_) WSACleanup();
}

std::string Win32TcpClient::resolveIpv4(const std::string& host) {
    if (!started_) return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const auto* b = reinterpret_cast<const unsigned char*>(&in->sin_addr);
    const std::string text =
        std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
    freeaddrinfo(found);
    return text;
}

std::unique_ptr<TcpConnection> Win32TcpClient::connect(const std::string& address, std::uint16_t port, int timeoutMs) {
    if (!started_) return nullptr;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = inet_addr(address.c_str());
    if (to.sin_addr.s_addr == INADDR_NONE) return nullptr;
    ScopedSocket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (s.get() == INVALID_SOCKET) return nullptr;
    // Non-blocking only for the connect, so that it has a time limit.
    u_long nonBlocking = 1;
    if (ioctlsocket(s.get(), FIONBIO, &nonBlocking) != 0) return nullptr;
    if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        if (WSAGetLastError() != WSAEWOULDBLOCK || !waitFor(s.get(), Wait::write, timeoutMs)) return nullptr;
        int error = 0;
        int length = sizeof error;
        if (getsockopt(s.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0 || error != 0) {
            return nullptr;
        }
    }
    u_long blocking = 0;
    if (ioctlsocket(s.get(), FIONBIO, &blocking) != 0) return nullptr;
    return std::make_unique<Win32TcpConnection>(s.release());
}

}  // namespace fr::win32
