/*
 * Checks that embedded resources are found by name: the alarm sound is a RIFF/WAVE file, the tray
 * icon's first image is 48 by 48, and unknown names give nothing.
 */
#include "platform/resources.h"

#include <gtest/gtest.h>

namespace fr {
namespace {

TEST(EmbeddedResources, HoldTheFilesOfTheResourceList) {
    const auto wav = embeddedResource("ALARM_WAV");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
    const auto ico = embeddedResource("TRAY_ICO");
    // The icon file's 6-byte header and one 16-byte directory entry make the 22 bytes; bytes 6 and
    // 7 are that entry's width and height.
    ASSERT_GT(ico.size(), 22u);
    EXPECT_EQ(ico[6], 48);  // width of the first image
    EXPECT_EQ(ico[7], 48);
    EXPECT_TRUE(embeddedResource("NO_SUCH_THING").empty());
}

}  // namespace
}  // namespace fr
