// The update server's reply is whatever arrives on the socket: reading it and
// building the offer from it must hold for any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "shell/update_check.h"

// Feeds any bytes to the update reply parser and checks what it builds: the version is the first
// two bytes read little-endian, the notes are a NUL-free prefix of the bytes after them, and an
// offer appears only for a version newer than the local one whose text it contains.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view received(reinterpret_cast<const char*>(data), size);
    const std::optional<fr::UpdateReply> reply = fr::parseUpdateReply(received);
    if (reply.has_value() != (size >= 2)) std::abort();
    if (!reply) return 0;
    // Little-endian, e.g. bytes 0x06 0x01 give 6 + 256 = 262.
    const auto version = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    if (static_cast<std::uint16_t>(reply->version) != version) std::abort();
    if (reply->notes.find('\0') != std::string::npos || received.substr(2, reply->notes.size()) != reply->notes) {
        std::abort();
    }

    // Using the reply's own remainder as the local version also gives versionNumber arbitrary
    // text, besides one well-formed version string.
    for (const std::string_view local : {std::string_view("1.0.6.1"), received.substr(2)}) {
        const std::optional<fr::UpdateOffer> offer = fr::updateOffer(local, *reply);
        if (offer && (reply->version <= fr::versionNumber(local) || !fr::versionText(reply->version) ||
                      offer->text.find(*fr::versionText(reply->version)) == std::string::npos)) {
            std::abort();
        }
    }
    return 0;
}
