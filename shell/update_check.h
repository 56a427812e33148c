// The update check: once per run, on a thread of its own, ask the update server
// for the newest version number and offer the download page when it is higher
// than the program's own. Every failure is silent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/tcp_client.h"
#include "platform/user_dialogs.h"

namespace fr {

inline constexpr std::size_t kUpdateReplyLimit = 20480;

struct UpdateCheckSettings {
    std::string serverHost;  // empty: no check
    std::uint16_t port = 443;
    std::string downloadPageAddress;  // empty: Yes opens nothing
    int connectTimeoutMs = 20000;
    int sendTimeoutMs = 20000;
    int receiveTimeoutMs = 20000;
};

// The build's settings: the update server's host name and the download page.
// Both are empty unless the build sets them.
UpdateCheckSettings buildUpdateCheckSettings();
std::string buildDownloadPageAddress();

// 0x00, then the thread's parameter as one byte.
std::string updateRequest(std::int32_t parameter);

struct UpdateReply {
    std::int16_t version = 0;
    std::string notes;  // GBK, up to the first NUL or the end of the reply
};

// The reply as received; nothing for a reply under 2 bytes.
std::optional<UpdateReply> parseUpdateReply(std::string_view received);

// The FileVersion text with every "." removed, read as a signed 16-bit number
// ("1.0.6.1" gives 1061); an unreadable text gives 0.
std::int16_t versionNumber(std::string_view fileVersion);

// The newest version's text from its number: 1st, 2nd, 3rd and last digit
// joined by "." (1062 gives "1.0.6.2", 10610 "1.0.6.0"); nothing for a number
// whose decimal text has fewer than four characters.
std::optional<std::string> versionText(std::int16_t version);

struct UpdateOffer {
    std::string caption;
    std::string text;
};

// The offer, or nothing when the server's number is not greater than the local one.
std::optional<UpdateOffer> updateOffer(std::string_view localFileVersion, const UpdateReply& reply);

// The whole check: resolve, connect, send, receive once, compare, offer, and
// open the download page on Yes. Returns when done; never throws.
void checkForUpdate(const UpdateCheckSettings& settings, TcpClient& tcp, UserDialogs& dialogs,
                    std::string_view localFileVersion, std::int32_t parameter);

}  // namespace fr
