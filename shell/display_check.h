// The start-up check of the display mode: every required field that is not 0
// must equal the current one. The program requires 32-bit colour only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace fr {

struct DisplayMode {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t colourDepth = 0;
    std::int32_t refreshRate = 0;
    friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

inline constexpr DisplayMode kDisplayRequirement{0, 0, 32, 0};

struct DisplayCheck {
    bool failed = false;
    std::array<bool, 4> fieldOk{true, true, true, true};  // width, height, depth, refresh
    DisplayMode wanted;  // the current mode with every failing field replaced
};

DisplayCheck checkDisplayMode(const DisplayMode& requirement, const DisplayMode& current);

// The text of the offer to change the mode (GBK), with a mark per field.
std::string displayOfferText(const DisplayCheck& check);

}  // namespace fr
