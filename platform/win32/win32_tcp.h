// The update check's TCP client on Winsock.
#pragma once

#include "platform/tcp_client.h"

namespace fr::win32 {

class Win32TcpClient : public TcpClient {
public:
    Win32TcpClient();
    ~Win32TcpClient() override;
    Win32TcpClient(const Win32TcpClient&) = delete;
    Win32TcpClient& operator=(const Win32TcpClient&) = delete;

    std::string resolveIpv4(const std::string& host) override;
    // Connections must be closed before the client is destroyed.
    std::unique_ptr<TcpConnection> connect(const std::string& address, std::uint16_t port, int timeoutMs) override;

private:
    bool started_ = false;
};

}  // namespace fr::win32
