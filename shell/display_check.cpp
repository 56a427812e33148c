/*
 * Checks the current display mode against a requirement field by field, then turns the result into
 * the offer text with one mark per field.
 */
#include "shell/display_check.h"

#include "shell/ui_texts.h"

namespace fr {

DisplayCheck checkDisplayMode(const DisplayMode& requirement, const DisplayMode& current) {
    DisplayCheck check;
    check.wanted = current;
    // Member pointers let one loop visit width, height, depth and refresh in the order of fieldOk;
    // e.g. requirement {0, 0, 32, 0} against {1920, 1080, 16, 60} fails only index 2 and wants
    // {1920, 1080, 32, 60}.
    std::int32_t DisplayMode::*const fields[4] = {&DisplayMode::width, &DisplayMode::height,
                                                  &DisplayMode::colourDepth, &DisplayMode::refreshRate};
    for (int i = 0; i < 4; ++i) {
        const std::int32_t required = requirement.*fields[i];
        if (required != 0 && current.*fields[i] != required) {
            check.fieldOk[static_cast<std::size_t>(i)] = false;
            check.wanted.*fields[i] = required;
            check.failed = true;
        }
    }
    return check;
}

std::string displayOfferText(const DisplayCheck& check) {
    auto mark = [&](int i) { return check.fieldOk[static_cast<std::size_t>(i)] ? texts::kMarkOk : texts::kMarkFailed; };
    std::string text = texts::kDisplayCheckIntro;
    text += mark(0);
    text += texts::kDisplayHeight;
    text += mark(1);
    text += texts::kDisplayDepth;
    text += mark(2);
    text += texts::kDisplayRefresh;
    text += mark(3);
    text += texts::kDisplayOutro;
    return text;
}

}  // namespace fr
