#include "shell/display_check.h"

#include <gtest/gtest.h>

#include "tests/support/gbk.h"

namespace fr {
namespace {

TEST(DisplayCheck, OnlyTheColourDepthIsRequired) {
    struct Case {
        DisplayMode current;
        bool failed;
    } cases[] = {
        {{1920, 1080, 32, 60}, false},
        {{800, 600, 32, 75}, false},
        {{1920, 1080, 16, 60}, true},
        {{1024, 768, 24, 0}, true},
    };
    for (const Case& c : cases) {
        const DisplayCheck check = checkDisplayMode(kDisplayRequirement, c.current);
        EXPECT_EQ(check.failed, c.failed);
        EXPECT_TRUE(check.fieldOk[0] && check.fieldOk[1] && check.fieldOk[3]);
        EXPECT_EQ(check.fieldOk[2], !c.failed);
        const DisplayMode wanted{c.current.width, c.current.height, 32, c.current.refreshRate};
        EXPECT_EQ(check.wanted, wanted);
    }
}

TEST(DisplayCheck, OfferTextMarksEachField) {
    const DisplayCheck check = checkDisplayMode(kDisplayRequirement, {1280, 1024, 16, 60});
    EXPECT_EQ(displayOfferText(check),
              testing::gbk("您好，检测到屏幕显示环境不符合。\r\n\r\n1、屏幕宽度 √\r\n2、屏幕高度 √\r\n3、颜色位数 ×"
                           "\r\n4、刷新频率 √\r\n\r\n请单击确定立刻设置。"));
}

}  // namespace
}  // namespace fr
