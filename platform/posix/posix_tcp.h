// The TCP client on POSIX sockets, for the native build and its tests.
#pragma once

#include "platform/tcp_client.h"

namespace fr {

class PosixTcpClient : public TcpClient {
public:
    std::string resolveIpv4(const std::string& host) override;
    std::unique_ptr<TcpConnection> connect(const std::string& address, std::uint16_t port, int timeoutMs) override;
};

}  // namespace fr
