#include "platform/posix/posix_tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace fr {
namespace {

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Waits for events on the socket; true when one of them came within timeoutMs.
bool waitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int rc = ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
        if (rc < 0 && errno == EINTR) continue;
        return rc > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
    }
}

class PosixTcpConnection : public TcpConnection {
public:
    explicit PosixTcpConnection(int fd) : socket_(fd) {}

    bool send(std::string_view bytes, int timeoutMs) override {
        if (!waitFor(socket_.get(), POLLOUT, timeoutMs)) return false;
        const ssize_t sent = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        return sent == static_cast<ssize_t>(bytes.size());
    }

    std::string receiveOnce(std::size_t maxBytes, int timeoutMs) override {
        if (!waitFor(socket_.get(), POLLIN, timeoutMs)) return {};
        std::string data(maxBytes, '\0');
        const ssize_t got = ::recv(socket_.get(), data.data(), data.size(), 0);
        if (got <= 0) return {};
        data.resize(static_cast<std::size_t>(got));
        return data;
    }

private:
    Socket socket_;
};

}  // namespace

std::string PosixTcpClient::resolveIpv4(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return {};
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool ok = ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr;
    ::freeaddrinfo(found);
    return ok ? std::string(text) : std::string();
}

std::unique_ptr<TcpConnection> PosixTcpClient::connect(const std::string& address, std::uint16_t port, int timeoutMs) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return nullptr;
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (s.get() < 0) return nullptr;
    // Non-blocking only for the connect, so that it has a time limit.
    const int flags = ::fcntl(s.get(), F_GETFL, 0);
    if (flags < 0 || ::fcntl(s.get(), F_SETFL, flags | O_NONBLOCK) != 0) return nullptr;
    if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        if (errno != EINPROGRESS || !waitFor(s.get(), POLLOUT, timeoutMs)) return nullptr;
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return nullptr;
    }
    if (::fcntl(s.get(), F_SETFL, flags) != 0) return nullptr;
    return std::make_unique<PosixTcpConnection>(s.release());
}

}  // namespace fr
