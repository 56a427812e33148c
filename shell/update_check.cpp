/*
 * Builds the two-byte request, decodes the server's reply into a version number and notes,
 * converts version numbers to and from their dotted text, and composes the offer shown to the
 * user. checkForUpdate chains these steps. An empty result or a failed step returns at once, so
 * the dialog appears only after a complete exchange that brings a higher number.
 */
#include "shell/update_check.h"

#include "shell/texts.h"

namespace fr {

std::string updateRequest(std::int32_t parameter) {
    // Two NUL bytes, of which only the second is set, to the low 8 bits of parameter; for example,
    // 0x1234 gives 0x00 0x34.
    std::string request(2, '\0');
    request[1] = static_cast<char>(parameter & 0xFF);
    return request;
}

std::optional<UpdateReply> parseUpdateReply(std::string_view received) {
    if (received.size() < 2) return std::nullopt;
    UpdateReply reply;
    const auto low = static_cast<std::uint16_t>(static_cast<unsigned char>(received[0]));
    const auto high = static_cast<std::uint16_t>(static_cast<unsigned char>(received[1]));
    // The number is little-endian: bytes 0x26 0x04 give 0x0426 = 1062, and a second byte of 0x80
    // or more makes the number negative.
    reply.version = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
    std::string_view notes = received.substr(2);
    // find returns npos when there is no NUL, and substr(0, npos) then keeps the rest of the
    // reply.
    reply.notes = std::string(notes.substr(0, notes.find('\0')));
    return reply;
}

std::int16_t versionNumber(std::string_view fileVersion) {
    std::string digits;
    for (const char c : fileVersion) {
        if (c != '.') digits.push_back(c);
    }
    // Read like any stored number: one sign, then digits up to the first other
    // character; kept to its low 16 bits as a signed 16-bit value.
    std::size_t i = 0;
    bool negative = false;
    if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) negative = digits[i++] == '-';
    std::uint32_t value = 0;
    for (; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i) {
        value = value * 10u + static_cast<std::uint32_t>(digits[i] - '0');
    }
    // Unsigned arithmetic wraps instead of overflowing, and only the low 16 bits are kept; for
    // example, "7.0.0.0.0" reads as 70000 and is kept as 4464.
    if (negative) value = 0u - value;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFFu));
}

std::optional<std::string> versionText(std::int16_t version) {
    const std::string digits = std::to_string(version);
    if (digits.size() < 4) return std::nullopt;
    return std::string{digits[0], '.', digits[1], '.', digits[2], '.', digits.back()};
}

std::optional<UpdateOffer> updateOffer(std::string_view localFileVersion, const UpdateReply& reply) {
    if (reply.version <= versionNumber(localFileVersion)) return std::nullopt;
    const std::optional<std::string> newest = versionText(reply.version);
    if (!newest) return std::nullopt;
    UpdateOffer offer;
    offer.caption = texts::kUpdateCaption;
    offer.text = std::string(texts::kUpdateCurrentVersion) + std::string(localFileVersion) +
                 texts::kUpdateNewestVersion + *newest + texts::kUpdateNotes + reply.notes + texts::kUpdateQuestion;
    return offer;
}

void checkForUpdate(const UpdateCheckSettings& settings, TcpClient& tcp, UserDialogs& dialogs,
                    std::string_view localFileVersion, std::int32_t parameter) {
    if (settings.serverHost.empty()) return;
    const std::string address = tcp.resolveIpv4(settings.serverHost);
    if (address.empty()) return;
    // The connection is owned here and destroyed on every return below.
    const std::unique_ptr<TcpConnection> connection = tcp.connect(address, settings.port, settings.connectTimeoutMs);
    if (!connection) return;
    if (!connection->send(updateRequest(parameter), settings.sendTimeoutMs)) return;
    // Only one receive call is made, limited to kUpdateReplyLimit bytes, and its result is parsed
    // as the whole reply.
    const std::optional<UpdateReply> reply =
        parseUpdateReply(connection->receiveOnce(kUpdateReplyLimit, settings.receiveTimeoutMs));
    if (!reply) return;
    const std::optional<UpdateOffer> offer = updateOffer(localFileVersion, *reply);
    if (!offer) return;
    // Yes opens downloadPageAddress; any other answer ends the check.
    if (dialogs.askYesNo(offer->caption, offer->text)) dialogs.openAddress(settings.downloadPageAddress);
}

}  // namespace fr
