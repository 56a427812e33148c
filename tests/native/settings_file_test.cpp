// The settings file's line routines and batches, byte for byte.
#include "shell/settings_file.h"

#include <gtest/gtest.h>

#include "platform/fake/memory_byte_file.h"
#include "shell/texts.h"
#include "tests/support/gbk.h"

namespace fr {
namespace {

using fr::testing::gbk;

// Each line followed by CR LF; lines are UTF-8 and become GBK.
std::string crlf(std::initializer_list<std::string> lines) {
    // Each line is converted with gbk before its CR LF is added, so the CR LF bytes are never
    // converted; a line that is already raw bytes must be joined by hand, as the fish line is
    // below.
    std::string out;
    for (const std::string& line : lines) out += gbk(line) + "\r\n";
    return out;
}

// The 鱼 value written for default settings: one byte of 1 for each of the forty fish. It is joined
// raw after gbk("鱼=") because its bytes are not UTF-8 text.
const std::string kOnes(40, '\x01');

// Writes the four hotkey values of 程序 in one batch, as decimal text. ASSERT_TRUE inside a void
// helper ends only this helper on failure, not the calling test.
void saveHotkeys(ByteFile& file, int startModifier, int startKey, int stopModifier, int stopKey) {
    ASSERT_TRUE(writeIniBatch(file, texts::kSectionProgram,
                              {{texts::kKeyStartModifier, std::to_string(startModifier)},
                               {texts::kKeyStartKey, std::to_string(startKey)},
                               {texts::kKeyStopModifier, std::to_string(stopModifier)},
                               {texts::kKeyStopKey, std::to_string(stopKey)}}));
}

// The expected text is 6 lines of 程序, the raw 鱼 line and 6 more lines of 钓鱼: thirteen in all.
TEST(SettingsFile, BothSavesIntoAnEmptyFileGiveTheThirteenLinesAndASecondSaveChangesNothing) {
    MemoryByteFile file;
    saveHotkeys(file, 0, 122, 0, 35);
    // Runs after saveHotkeys, so the 钓鱼 section is appended behind the finished 程序 section.
    ASSERT_TRUE(saveFishingSettings(file, FishingSettings{}));
    // The order of the 程序 lines differs from the batch order in saveHotkeys. The line routines'
    // placement of missing keys decides it, so the batch order alone does not predict it.
    const std::string expected = crlf({"[程序]", "启动功能键=0", "终止功能键=0", "终止键=35", "启动键=122", "[钓鱼]"}) +
                                 gbk("鱼=") + kOnes + "\r\n" +
                                 crlf({"闪光鱼=0", "NPC=0", "模拟=0", "超快拉竿=假", "异常=假", "报警=0"});
    EXPECT_EQ(file.content(), expected);

    // Saving identical values over an existing file must rewrite each key's own line and add
    // nothing.
    saveHotkeys(file, 0, 122, 0, 35);
    ASSERT_TRUE(saveFishingSettings(file, FishingSettings{}));
    EXPECT_EQ(file.content(), expected);

    // Changed values replace their lines in place.
    FishingSettings changed;
    changed.npc = 3;
    changed.stopOnTrouble = true;
    // Only the start modifier and start key change, from 0/122 to 5/65; the stop values repeat, so
    // their lines must stay unchanged.
    saveHotkeys(file, 5, 65, 0, 35);
    ASSERT_TRUE(saveFishingSettings(file, changed));
    EXPECT_EQ(file.content(), crlf({"[程序]", "启动功能键=5", "终止功能键=0", "终止键=35", "启动键=65", "[钓鱼]"}) +
                                  gbk("鱼=") + kOnes + "\r\n" +
                                  crlf({"闪光鱼=0", "NPC=3", "模拟=0", "超快拉竿=假", "异常=真", "报警=0"}));
}

TEST(SettingsFile, WritesLandWhereTheLineRoutinesPutThem) {
    // One write of key=7 into a file: before is the starting bytes, section and key are UTF-8 and
    // converted with gbk in the loop, and after is the exact bytes expected.
    struct Case {
        const char* what;
        std::string before;
        const char* section;  // UTF-8
        std::string key;      // UTF-8
        std::string after;
    } cases[] = {
        {"missing key, section ends the file: before its last line", crlf({"[钓鱼]", "报警=0", "模拟=0"}), "钓鱼",
         "NPC", crlf({"[钓鱼]", "报警=0", "NPC=7", "模拟=0"})},
        {"missing key, another header follows: directly before it", crlf({"[钓鱼]", "报警=0", "[程序]", "启动键=1"}),
         "钓鱼", "NPC", crlf({"[钓鱼]", "报警=0", "NPC=7", "[程序]", "启动键=1"})},
        {"empty section at the end: after the header", crlf({"[钓鱼]"}), "钓鱼", "NPC", crlf({"[钓鱼]", "NPC=7"})},
        {"spaces around '=' are another key: a proper line is added, the old one kept", crlf({"[钓鱼]", "报警 = 1"}),
         "钓鱼", "报警", crlf({"[钓鱼]", "报警=7", "报警 = 1"})},
        {"two headers: only the first section counts", crlf({"[钓鱼]", "报警=0", "[钓鱼]", "NPC=5"}), "钓鱼", "NPC",
         crlf({"[钓鱼]", "报警=0", "NPC=7", "[钓鱼]", "NPC=5"})},
        {"a header with trailing spaces ends the section for the writer",
         crlf({"[钓鱼]", "报警=0", "[程序]  ", "NPC=5"}), "钓鱼", "NPC",
         crlf({"[钓鱼]", "报警=0", "NPC=7", "[程序]  ", "NPC=5"})},
        {"trailing full-width spaces too", crlf({"[钓鱼]", "报警=0", "[程序]\u3000", "NPC=5"}), "钓鱼", "NPC",
         crlf({"[钓鱼]", "报警=0", "NPC=7", "[程序]\u3000", "NPC=5"})},
        {"only the first line of a key is replaced", crlf({"[钓鱼]", "NPC=1", "NPC=2"}), "钓鱼", "NPC",
         crlf({"[钓鱼]", "NPC=7", "NPC=2"})},
        {"a lone LF goes with its line, other lines keep theirs", gbk("[钓鱼]\nNPC=1\n模拟=2\n"), "钓鱼", "NPC",
         gbk("[钓鱼]\nNPC=7\r\n模拟=2\n")},
        {"a last line without a line end is replaced by a whole line", gbk("[钓鱼]\r\nNPC=1"), "钓鱼", "NPC",
         crlf({"[钓鱼]", "NPC=7"})},
        {"a section appended after a last line without a line end", gbk("[程序]\r\n启动键=1"), "钓鱼", "NPC",
         crlf({"[程序]", "启动键=1", "[钓鱼]", "NPC=7"})},
        {"a header that ends the file without a line end is never glued to the key", gbk("[程序]\r\n[钓鱼]"), "钓鱼",
         "NPC", crlf({"[程序]", "[钓鱼]", "NPC=7"})},
        {"a section appended in front of a NUL, where readers find it", crlf({"[程序]"}) + std::string("\0junk", 5),
         "钓鱼", "NPC", crlf({"[程序]", "[钓鱼]", "NPC=7"}) + std::string("\0junk", 5)},
        {"in front of 0x1A, after a CR LF of its own", gbk("[程序]\x1A[钓鱼]\r\n"), "钓鱼", "NPC",
         crlf({"[程序]", "[钓鱼]", "NPC=7"}) + gbk("\x1A[钓鱼]\r\n")},
        {"a double-byte character takes a following NUL with it", gbk("[程序]\r\n启") + std::string("\xB6\0x", 3),
         "钓鱼", "NPC", gbk("[程序]\r\n启") + std::string("\xB6\0x", 3) + crlf({"", "[钓鱼]", "NPC=7"})},
        {"a lead byte as the last byte", crlf({"[钓鱼]", "NPC=1"}) + "\xB0", "钓鱼", "模拟",
         crlf({"[钓鱼]", "NPC=1", "模拟=7"}) + "\xB0"},
        {"a header closed by a lone CR at the end: a LF completes its line", gbk("[程序]\r\n[钓鱼]\r"), "钓鱼", "NPC",
         crlf({"[程序]", "[钓鱼]", "NPC=7"})},
        {"a section appended after a last line closed by a lone CR", gbk("[程序]\r\n启动键=1\r"), "钓鱼", "NPC",
         crlf({"[程序]", "启动键=1", "[钓鱼]", "NPC=7"})},
        {"a LF that is the trail byte of a double-byte character ends no line", gbk("[程序]\r\nX=") + "\xB6\n", "钓鱼",
         "NPC", gbk("[程序]\r\nX=") + "\xB6\n\r\n" + crlf({"[钓鱼]", "NPC=7"})},
    };
    // Each case gets its own file, so no case sees another case's writes.
    for (const Case& c : cases) {
        MemoryByteFile file(c.before);
        // The section and the key are converted here, but the value "7" is plain ASCII and passed
        // as it is.
        ASSERT_TRUE(writeIniBatch(file, gbk(c.section), {{gbk(c.key), "7"}})) << c.what;
        EXPECT_EQ(file.content(), c.after) << c.what;
        // Saving the same again changes nothing: the file never grows.
        ASSERT_TRUE(writeIniBatch(file, gbk(c.section), {{gbk(c.key), "7"}})) << c.what;
        EXPECT_EQ(file.content(), c.after) << c.what << " (second save)";
    }
}

// Files left by other programs whose last line ends in a lone CR, or whose
// last LF belongs to a double-byte character: saving used to add bytes that
// made the header or the value just written unreadable, and every later save
// appended another section.
TEST(SettingsFile, AFileWhoseLastLineHasNoLineEndOfItsOwnStillReadsBackAfterTwoSaves) {
    // Each case is a file whose last line lacks a CR LF of its own. programKey is the raw 启动键
    // value of 程序, already in file bytes, and is compared before and after saving.
    struct Case {
        const char* what;
        std::string before;
        // For the last case the reader counts the LF as the trail byte of \xB6, so the expected
        // value is "1\xB6\n", LF included.
        std::string programKey;  // read from "程序" before and after: the save must not change it
    } cases[] = {
        {"header of the section at the end, closed by a lone CR", gbk("[程序]\r\n启动键=122\r\n[钓鱼]\r"), "122"},
        {"only the header, closed by a lone CR", gbk("[钓鱼]\r"), ""},
        {"header closed by a lone CR in front of a NUL", gbk("[程序]\r\n启动键=5\r\n[钓鱼]\r") + std::string("\0x", 2),
         "5"},
        {"key line closed by a lone CR before the section is appended", gbk("[程序]\r\n启动键=122\r"), "122"},
        {"key line whose LF is the trail byte of its last character", gbk("[程序]\r\n启动键=1") + "\xB6\n", "1\xB6\n"},
    };
    // Values that differ from the defaults, so a value that is lost or left at its default is
    // caught on reading back.
    FishingSettings saved;
    saved.alarm = 2;
    saved.npc = 3;
    saved.fastReel = true;
    saved.fish[5] = 2;
    const std::string header = gbk("[钓鱼]");
    for (const Case& c : cases) {
        MemoryByteFile file(c.before);
        // A one-key batch on 程序; element 0 is the 启动键 value, or "" when the key is not found.
        auto programKey = [&file] { return readIniBatch(file, texts::kSectionProgram, {texts::kKeyStartKey})[0]; };
        ASSERT_EQ(programKey(), c.programKey) << c.what;
        ASSERT_TRUE(saveFishingSettings(file, saved)) << c.what;
        // The file after one save; the second save must leave it byte for byte the same.
        const std::string once = file.content();
        ASSERT_TRUE(saveFishingSettings(file, saved)) << c.what;
        EXPECT_EQ(file.content(), once) << c.what << ": the second save changed the file";

        const FishingSettings loaded = loadFishingSettings(file);
        EXPECT_EQ(loaded.alarm, 2) << c.what;
        EXPECT_EQ(loaded.npc, 3) << c.what;
        EXPECT_TRUE(loaded.fastReel) << c.what;
        EXPECT_EQ(loaded.fish, saved.fish) << c.what;
        EXPECT_EQ(programKey(), c.programKey) << c.what;
        // The 钓鱼 header must occur exactly once. A search that starts one byte after the first
        // match must find nothing, or a save has appended a second section.
        const std::size_t first = file.content().find(header);
        ASSERT_NE(first, std::string::npos) << c.what;
        EXPECT_EQ(file.content().find(header, first + 1), std::string::npos) << c.what << ": a second section";
    }
}

TEST(SettingsFile, ReadsFollowTheReadersRules) {
    struct Case {
        const char* what;
        std::string file;
        // Keys are read in this order in one batch, so a case can show how a later key's search
        // depends on where the earlier one left off.
        std::vector<std::string> keys;  // UTF-8; the batch of section 钓鱼
        // Expected values in UTF-8, except values whose first byte has the high bit set: those are
        // already raw file bytes.
        std::vector<std::string> values;
    } cases[] = {
        {"the value is the rest of the line",
         crlf({"[钓鱼]", "闪光鱼=1=2", "NPC= 3 "}),
         {"闪光鱼", "NPC"},
         {"1=2", " 3 "}},
        {"spaces around '=' are not the key", crlf({"[钓鱼]", "报警 = 2"}), {"报警"}, {""}},
        {"a header with trailing spaces does not end the section for the reader",
         crlf({"[钓鱼]", "报警=0", "[程序]  ", "NPC=5"}),
         {"NPC"},
         {"5"}},
        {"keys only the second header holds are not found",
         crlf({"[钓鱼]", "报警=1", "[钓鱼]", "NPC=5"}),
         {"报警", "NPC"},
         {"1", ""}},
        {"without the section, continuing reads scan from the start to the first header",
         crlf({"闪光鱼=1", "[程序]", "报警=2"}),
         {"报警", "闪光鱼", "报警"},
         {"", "1", ""}},
        {"lone LF lines", gbk("[钓鱼]\n报警=2\nNPC=3"), {"报警", "NPC"}, {"2", "3"}},
        {"a NUL ends the file for readers", crlf({"[钓鱼]"}) + std::string("\0NPC=1\r\n", 8), {"NPC"}, {""}},
        {"continuing reads start at the section's first line, in any order",
         crlf({"[钓鱼]", "NPC=1", "报警=2", "[程序]", "模拟=3"}),
         {"报警", "NPC", "模拟"},
         {"2", "1", ""}},
        {"a lead byte as the last byte", crlf({"[钓鱼]"}) + "NPC=\xB0", {"NPC", "NPC"}, {"\xB0", "\xB0"}},
    };
    // Each case reads a batch from its own file and then checks the file itself.
    for (const Case& c : cases) {
        MemoryByteFile file(c.file);
        std::vector<std::string> gbkKeys;
        for (const std::string& k : c.keys) gbkKeys.push_back(gbk(k));
        std::vector<std::string_view> keys(gbkKeys.begin(), gbkKeys.end());
        std::vector<std::string> expected;
        // Empty values and values that begin with a byte of 0x80 or more, such as "\xB0", are
        // taken as raw bytes; all others pass through gbk first.
        for (const std::string& v : c.values) expected.push_back(v.empty() || v[0] & 0x80 ? v : gbk(v));
        EXPECT_EQ(readIniBatch(file, texts::kSectionFishing, keys), expected) << c.what;
        // Reading must leave the bytes unchanged and replace the file zero times.
        EXPECT_EQ(file.content(), c.file) << c.what;
        EXPECT_EQ(file.replaceCount(), 0) << c.what;
    }
}

TEST(SettingsFile, FishingSectionFromOtherSectionsOnlyOrAMissingFileGivesTheDefaults) {
    // A file with only a 程序 section and a file that does not exist must both load the defaults.
    MemoryByteFile onlyProgram(crlf({"[程序]", "启动键=65"}));
    MemoryByteFile missing;
    // Both files go through the same loop, so every default is checked for each file.
    for (MemoryByteFile* file : {&onlyProgram, &missing}) {
        const FishingSettings s = loadFishingSettings(*file);
        EXPECT_EQ(s.alarm, 0);
        EXPECT_EQ(s.npc, 0);
        EXPECT_FALSE(s.fastReel);
        EXPECT_EQ(s.fish, FishingSettings::defaultFish());
        // fishStored is false when no 鱼 line was read, even though fish holds the defaults.
        EXPECT_FALSE(s.fishStored);
    }
    // Loading must not add a 钓鱼 section to a file that lacks one.
    EXPECT_EQ(onlyProgram.content(), crlf({"[程序]", "启动键=65"}));
    // Opening creates a missing file, empty.
    EXPECT_TRUE(missing.exists());
    EXPECT_EQ(missing.content(), "");
}

TEST(SettingsFile, FishingValuesReadBackAsTheKeyTableSays) {
    // Each value is parsed from its start: "-1" gives -1, "1=2" gives 1, "+2x" gives 2, and "  9"
    // gives 9 after its spaces. Only an exact "真" sets a box.
    MemoryByteFile file(crlf({"[钓鱼]", "报警=-1", "闪光鱼=1=2", "NPC=+2x", "模拟=  9", "超快拉竿=真", "异常=真 "}) +
                        gbk("鱼=") + "\x02\x01\x02\r\n");
    const FishingSettings s = loadFishingSettings(file);
    EXPECT_EQ(s.alarm, -1);
    EXPECT_EQ(s.flashFish, 1);
    EXPECT_EQ(s.npc, 2);
    EXPECT_EQ(s.inputMethod, 9);
    EXPECT_TRUE(s.fastReel);
    EXPECT_FALSE(s.stopOnTrouble) << "\"真\" followed by a space does not tick the box";
    ASSERT_TRUE(s.fishStored);
    // A short value: the missing entries keep (1), never 0.
    FishSelectionBytes expected;
    // The fill to 1 stands for the entries beyond the three stored bytes; then entries 0 and 2 are
    // set to 2.
    expected.fill(1);
    expected[0] = 2;
    expected[2] = 2;
    EXPECT_EQ(s.fish, expected);
}

TEST(SettingsFile, TheFortyFishBytesRoundTrip) {
    FishingSettings saved;
    // Indices divisible by 3 get 2 and the rest get 1, e.g. 0, 3 and 6 are 2 while 1 and 2 are 1.
    // The pattern would show any shifted or lost byte.
    for (std::size_t i = 0; i < saved.fish.size(); ++i) saved.fish[i] = (i % 3 == 0) ? 2 : 1;
    MemoryByteFile file;
    ASSERT_TRUE(saveFishingSettings(file, saved));
    const FishingSettings loaded = loadFishingSettings(file);
    EXPECT_TRUE(loaded.fishStored);
    EXPECT_EQ(loaded.fish, saved.fish);
}

TEST(SettingsFile, NumbersReadFromTheStartOfTheValue) {
    const struct {
        const char* text;
        std::int32_t number;
    } cases[] = {{"", 0},
                 {"abc", 0},
                 {"35", 35},
                 {" \t-7", -7},
                 {"+12x3", 12},
                 {"--1", 0},
                 {"1=2", 1},
                 {"99999999999", 2147483647},
                 {"-99999999999", -2147483648}};
    // The text is shown with each failure so the failing case can be told apart.
    for (const auto& c : cases) EXPECT_EQ(parseIniInteger(c.text), c.number) << c.text;
}

TEST(SettingsFile, AFileThatCannotBeReadOrReplacedIsNeverDamaged) {
    const std::string content = crlf({"[钓鱼]", "NPC=1"});
    MemoryByteFile unreadable(content);
    // Every read fails. Loading then falls back to defaults (npc 0), and saving returns false
    // without a single replace.
    unreadable.failReads = true;
    EXPECT_EQ(loadFishingSettings(unreadable).npc, 0);
    EXPECT_FALSE(saveFishingSettings(unreadable, FishingSettings{}));
    EXPECT_EQ(unreadable.content(), content);
    EXPECT_EQ(unreadable.replaceCount(), 0);

    MemoryByteFile unwritable(content);
    // Reading works but replacing fails. The save reports false, and the stored bytes must still
    // be the old ones.
    unwritable.failReplaces = true;
    FishingSettings s;
    s.npc = 3;
    EXPECT_FALSE(saveFishingSettings(unwritable, s));
    EXPECT_EQ(unwritable.content(), content);
}

TEST(SettingsFile, LineRoutinesLeaveThePositionWhereTheNextCallOfTheBatchNeedsIt) {
    // An IniFile over the bytes directly. sectionStart is the offset of the first line after the
    // 钓鱼 header, computed from the converted bytes before it.
    IniFile file(crlf({"X=0", "[钓鱼]", "NPC=1", "模拟=2"}));
    const std::size_t sectionStart = gbk("X=0\r\n[钓鱼]\r\n").size();
    // Finding 模拟 leaves the position at the section's first line and not after the found line. A
    // following key of the same batch, such as NPC, is then still found.
    EXPECT_EQ(readIniValue(file, gbk("钓鱼"), true, gbk("模拟")), "2");
    EXPECT_EQ(file.position(), sectionStart);
    // A section that is missing leaves the position at 0. A following read then scans from the
    // start of the file up to the first header.
    EXPECT_EQ(readIniValue(file, gbk("程序"), true, "X"), "");
    EXPECT_EQ(file.position(), 0u);
    // Replacing NPC in place also leaves the position at the start of the section's lines.
    EXPECT_TRUE(writeIniValue(file, gbk("钓鱼"), true, "NPC", "4"));
    EXPECT_EQ(file.position(), sectionStart);
    // An appended section leaves the position at the end, behind its line.
    EXPECT_TRUE(writeIniValue(file, gbk("程序"), true, "A", "1"));
    EXPECT_EQ(file.position(), file.bytes().size());
}

}  // namespace
}  // namespace fr
