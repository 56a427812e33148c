// The one TCP client connection of the update check. Implemented with Winsock
// on Win32 and with POSIX sockets for the native tests; every wait has a limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace fr {

class TcpConnection {
public:
    virtual ~TcpConnection() = default;  // closes the connection
    // Waits at most timeoutMs for the socket to take data, then sends once;
    // true when every byte went out.
    virtual bool send(std::string_view bytes, int timeoutMs) = 0;
    // Waits at most timeoutMs for data, then takes what one receive delivers,
    // at most maxBytes. Empty after a time-out, an error or a closed connection.
    virtual std::string receiveOnce(std::size_t maxBytes, int timeoutMs) = 0;
};

class TcpClient {
public:
    virtual ~TcpClient() = default;
    // The host's first IPv4 address as dotted text; empty when it does not resolve.
    virtual std::string resolveIpv4(const std::string& host) = 0;
    // A connection to address:port within timeoutMs; null when it failed.
    virtual std::unique_ptr<TcpConnection> connect(const std::string& address, std::uint16_t port, int timeoutMs) = 0;
};

}  // namespace fr
