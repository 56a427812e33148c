// A fake desktop that refuses the first `refusals` foreground switches, as
// when another program keeps the focus.
#pragma once

#include "platform/fake/fake_platform.h"

namespace fr::testing {

class RefusingPlatform : public FakePlatform {
public:
    using FakePlatform::FakePlatform;
    int refusals = 0;
    void setForegroundWindow(WindowHandle window) override {
        if (refusals > 0) {
            --refusals;
            return;
        }
        FakePlatform::setForegroundWindow(window);
    }
};

}  // namespace fr::testing
