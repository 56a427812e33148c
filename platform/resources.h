// Binary data embedded into the program (resources/embedded.txt).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace fr {

// The bytes of the named resource, or an empty span when there is none. The
// bytes live as long as the program.
std::span<const std::uint8_t> embeddedResource(std::string_view name);

}  // namespace fr
