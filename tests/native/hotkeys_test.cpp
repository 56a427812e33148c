// The hotkey rules: key names, modifier codes, the edit boxes' key-down rules,
// section "程序" and the apply sequence against a fake registrar.
#include "shell/hotkeys.h"

#include <gtest/gtest.h>

#include "platform/fake/memory_byte_file.h"
#include "shell/texts.h"
#include "tests/support/gbk.h"
#include "tests/support/shell_fakes.h"

namespace fr {
namespace {

using fr::testing::gbk;

// Codes map to Win32 virtual-key names in separate ranges: digits 48 to 57, letters 65 to 90, the
// number pad from 96, function keys from 112 and punctuation from 186. The cases sit at the ends
// of these ranges and one step outside them, where the name is empty, as it is for negative and
// large codes.
TEST(Hotkeys, KeyNamesAtTheEdgesOfTheirRanges) {
    const struct {
        std::int32_t key;
        const char* name;
    } cases[] = {
        {-1, ""},       {0, ""},          {3, "Break"},        {4, ""},        {8, "BackSpace"},
        {13, "Enter"},  {16, "Shift"},    {20, "CapsLock"},    {21, ""},       {27, "Esc"},
        {32, "Space"},  {33, "PageUp"},   {40, "Dowm"},        {41, ""},       {45, "Insert"},
        {46, "Delete"}, {48, "0"},        {57, "9"},           {58, ""},       {65, "A"},
        {90, "Z"},      {96, "Num 0"},    {105, "Num 9"},      {106, "Num *"}, {107, "Num +"},
        {108, ""},      {112, "F1"},      {125, "F14"},        {126, ""},      {127, "F16"},
        {128, ""},      {144, "NumLock"}, {145, "ScrollLock"}, {186, ";"},     {191, "/"},
        {192, "`"},     {193, ""},        {219, "["},          {220, "\\"},    {221, "]"},
        {222, "'"},     {223, ""},        {1000, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(keyCodeToName(c.key), c.name) << c.key;
}

// Program codes use 1 for Ctrl, 2 for Shift and 4 for Alt, while the Win32 flags use 1 for Alt, 2
// for Control and 4 for Shift. So code 5 (Ctrl and Alt) becomes flags 3. Codes outside 0..7 give
// -1 and no prefix, and every prefix lists Ctrl, Alt, Shift in that order.
TEST(Hotkeys, ModifierCodesBecomeWin32FlagsAndPrefixes) {
    const struct {
        std::int32_t code;
        std::int32_t flags;
        const char* prefix;
    } cases[] = {
        {0, 0, ""},
        {1, 2, "Ctrl + "},
        {2, 4, "Shift + "},
        {3, 6, "Ctrl + Shift + "},
        {4, 1, "Alt + "},
        {5, 3, "Ctrl + Alt + "},
        {6, 5, "Alt + Shift + "},
        {7, 7, "Ctrl + Alt + Shift + "},
        {8, -1, ""},
        {-1, -1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(modifierFlags(c.code), c.flags) << c.code;
        EXPECT_EQ(modifierPrefix(c.code), c.prefix) << c.code;
    }
    // The text starts with a space, then the prefix, then the key name; key 122 is F11, so (0,
    // 122) gives " F11".
    EXPECT_EQ(combinationText(5, 65), " Ctrl + Alt + A");
    EXPECT_EQ(combinationText(0, 122), " F11");
}

// Each key-down passes the key and the modifier code already held. A modifier key shows the held
// prefix followed by its own name in the order pressed (" Shift + Ctrl + "). A third modifier
// shows only the held prefix, and any other key shows prefix and name. Ctrl, then Alt, then A
// stores modifier 5 and key 65.
TEST(Hotkeys, KeyDownsBuildTheCombinationAsTheyArrive) {
    struct Press {
        std::int32_t key;
        std::int32_t state;
        const char* shown;
    };
    const struct {
        const char* what;
        std::vector<Press> presses;
        std::int32_t modifier;
        std::int32_t key;
    } cases[] = {
        {"Ctrl alone", {{17, 0, " Ctrl + "}}, 0, 0},
        {"Ctrl, Alt, A", {{17, 0, " Ctrl + "}, {18, 1, " Ctrl + Alt + "}, {65, 5, " Ctrl + Alt + A"}}, 5, 65},
        {"Shift held, then Ctrl", {{16, 0, " Shift + "}, {17, 2, " Shift + Ctrl + "}}, 2, 0},
        {"a key without a name shows only the prefix", {{200, 1, " Ctrl + "}}, 1, 200},
        {"a third modifier shows nothing more and keeps the key", {{18, 3, " Ctrl + Shift + "}}, 3, 122},
        {"F10 with Alt held", {{121, 4, " Alt + F10"}}, 4, 121},
    };
    for (const auto& c : cases) {
        HotkeyTables tables;
        // Only the start box is edited, so the stop key's End (35) must come out untouched.
        tables.keys = {122, 35};
        for (const Press& p : c.presses) {
            EXPECT_EQ(onHotkeyEditKeyDown(tables, kStartHotkey, p.key, p.state), p.shown) << c.what;
        }
        // A modifier pressed with none or one already held clears the key to 0. One pressed with
        // two held leaves the earlier 122.
        EXPECT_EQ(tables.modifiers[kStartHotkey], c.modifier) << c.what;
        EXPECT_EQ(tables.keys[kStartHotkey], c.key) << c.what;
        EXPECT_EQ(tables.keys[kStopHotkey], 35) << c.what;
    }
}

// Records the last text set in each box and counts how often the window is closed.
class RecordingView : public HotkeyWindowView {
public:
    void setBoxText(HotkeyEntry entry, const std::string& text) override { boxes[entry] = text; }
    void close() override { ++closed; }
    std::array<std::string, 2> boxes;
    int closed = 0;
};

// Builds the settings file as the program writes it: GBK, CRLF line ends and the keys in this
// order. Tests compare whole file contents with it, so any change of order or spacing in the
// writer shows up.
std::string programSection(int startModifier, int startKey, int stopModifier, int stopKey) {
    return gbk("[程序]\r\n启动功能键=" + std::to_string(startModifier) +
               "\r\n终止功能键=" + std::to_string(stopModifier) + "\r\n终止键=" + std::to_string(stopKey) +
               "\r\n启动键=" + std::to_string(startKey) + "\r\n");
}

// Loading reads section "程序". A modifier missing from the file becomes 0, while a missing or empty
// key keeps the table's current key. A code read from the file is stored as it is, even 9, and the
// boxes show the combination text built from the result.
TEST(Hotkeys, LoadingTakesWhatTheFileHolds) {
    const struct {
        const char* what;
        std::string file;
        std::int32_t startModifier, startKey, stopModifier, stopKey;
        const char* startBox;
        const char* stopBox;
    } cases[] = {
        {"no file: the defaults", "", 0, 122, 0, 35, " F11", " End"},
        {"a saved combination", programSection(5, 65, 2, 36), 5, 65, 2, 36, " Ctrl + Alt + A", " Shift + Home"},
        {"a key without its modifier: no modifier", gbk("[程序]\r\n启动键=66\r\n"), 0, 66, 0, 35, " B", " End"},
        {"an empty key keeps the current one", gbk("[程序]\r\n启动功能键=4\r\n启动键=66\r\n终止键=\r\n"), 4, 66, 0, 35,
         " Alt + B", " End"},
        {"a modifier code the program never writes shows no prefix", gbk("[程序]\r\n终止功能键=9\r\n"), 0, 122, 9, 35,
         " F11", " End"},
    };
    for (const auto& c : cases) {
        MemoryByteFile file(c.file);
        HotkeyTables tables;
        tables.keys = {122, 35};
        // Both modifiers start at 7, so each case shows that a modifier absent from the file is
        // reset to 0 rather than kept.
        tables.modifiers = {7, 7};
        RecordingView view;
        loadHotkeySettings(tables, file, &view);
        EXPECT_EQ(tables.modifiers, (std::array<std::int32_t, 2>{c.startModifier, c.stopModifier})) << c.what;
        EXPECT_EQ(tables.keys, (std::array<std::int32_t, 2>{c.startKey, c.stopKey})) << c.what;
        EXPECT_EQ(view.boxes[kStartHotkey], c.startBox) << c.what;
        EXPECT_EQ(view.boxes[kStopHotkey], c.stopBox) << c.what;
        // Loading only reads: the file's bytes are the same afterwards as before.
        EXPECT_EQ(file.content(), c.file) << c.what;
    }
}

// The main window with its hotkey table, the settings file and the dialogs.
class ApplyTest : public ::testing::Test {
protected:
    // Registration is checked against this window, with combinations given as (Win32 flags, key)
    // pairs; F11 and End carry no modifier.
    static constexpr WindowHandle kMainWindow = 0x1234;
    static constexpr std::pair<std::int32_t, std::int32_t> kF11{0, 122};
    static constexpr std::pair<std::int32_t, std::int32_t> kEnd{0, 35};

    // The callbacks count how often each hotkey fires. Keys begin as F11 and End, the same
    // defaults loading falls back to.
    ApplyTest() {
        tables.callbacks = {[this] { ++starts; }, [this] { ++stops; }};
        tables.keys = {122, 35};
    }

    // Without a window, apply acts as at start-up and shows no confirmation. With a window, a
    // success closes it and confirms.
    bool apply(HotkeyWindowView* window = nullptr) {
        return applyHotkeySettings(tables, registrar, kMainWindow, file, dialogs, window);
    }
    // True only if the id the table now holds for the entry is registered on the main window with
    // exactly this combination.
    bool active(HotkeyEntry entry, std::pair<std::int32_t, std::int32_t> combination) const {
        return registrar.isActive(kMainWindow, tables.ids[entry], combination);
    }

    HotkeyTables tables;
    fr::testing::FakeHotkeyRegistrar registrar;
    MemoryByteFile file;
    fr::testing::RecordingDialogs dialogs;
    int starts = 0;
    int stops = 0;
};

// The first apply takes ids 1 and 2, registers both, saves them, shows nothing and subclasses the
// main window.
TEST_F(ApplyTest, AtStartUpBothAreRegisteredAndSavedSilently) {
    ASSERT_TRUE(apply());
    EXPECT_EQ(tables.ids, (std::array<std::int32_t, 2>{1, 2}));
    EXPECT_TRUE(active(kStartHotkey, kF11));
    EXPECT_TRUE(active(kStopHotkey, kEnd));
    EXPECT_EQ(file.content(), programSection(0, 122, 0, 35));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(registrar.subclassed, std::vector<WindowHandle>{kMainWindow});

    // A hotkey press runs the callback of the record its id names.
    EXPECT_TRUE(dispatchHotkey(tables, 1));
    EXPECT_TRUE(dispatchHotkey(tables, 2));
    // An id that no record holds runs nothing and reports false.
    EXPECT_FALSE(dispatchHotkey(tables, 3));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(stops, 1);

    // Each apply registers again under new ids; the window is subclassed once.
    ASSERT_TRUE(apply());
    EXPECT_EQ(tables.ids, (std::array<std::int32_t, 2>{3, 4}));
    // Records are only appended, so there are four after two applies and the ids name the latest
    // two. The registrar holds just two active registrations, so the earlier ones were dropped.
    EXPECT_EQ(tables.records.size(), 4u);
    EXPECT_EQ(registrar.active.size(), 2u);
    EXPECT_EQ(registrar.subclassed.size(), 1u);
}

// Ctrl + Home typed into the stop box is registered with Win32 flags 2 but saved with program code
// 1.
TEST_F(ApplyTest, FromTheOpenWindowASuccessClosesItAndConfirms) {
    RecordingView view;
    onHotkeyEditKeyDown(tables, kStopHotkey, 36, 1);
    ASSERT_TRUE(apply(&view));
    EXPECT_TRUE(active(kStopHotkey, std::make_pair(2, 36)));
    EXPECT_EQ(view.closed, 1);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, gbk("信息："));
    EXPECT_EQ(dialogs.messages[0].text, gbk("设置已生效"));
    EXPECT_EQ(file.content(), programSection(0, 122, 1, 36));
}

// Each entry's new combination is the one the other entry held at the time of the apply, and the
// apply still succeeds.
TEST_F(ApplyTest, SwappingStartAndStopSucceeds) {
    ASSERT_TRUE(apply());
    tables.keys = {35, 122};
    ASSERT_TRUE(apply());
    EXPECT_TRUE(active(kStartHotkey, kEnd));
    EXPECT_TRUE(active(kStopHotkey, kF11));
    EXPECT_EQ(file.content(), programSection(0, 35, 0, 122));
}

// After a first apply with F11 and End, the other entry gets Shift + B and the failing entry gets
// a combination the registrar refuses: Ctrl + A held elsewhere, key 0, or modifier code 8. The
// apply returns false and shows one message naming the failing entry. It sets that entry's box to
// "无", keeps the window open and leaves the file as saved.
TEST_F(ApplyTest, ARefusedCombinationIsReportedAndTheOldOneKeepsWorking) {
    const std::pair<std::int32_t, std::int32_t> taken{2, 65};  // Ctrl + A, held by another program
    struct Case {
        const char* what;
        HotkeyEntry failing;
        std::int32_t modifier;
        std::int32_t key;
        const char* message;
    } cases[] = {
        {"start refused", kStartHotkey, 1, 65, "注册启动热键失败，请重新换个热键注册，否则无法启动。"},
        {"stop refused", kStopHotkey, 1, 65, "注册终止热键失败，请重新换个热键注册，否则无法终止。"},
        {"start typed as a modifier alone (key 0)", kStartHotkey, 1, 0,
         "注册启动热键失败，请重新换个热键注册，否则无法启动。"},
        {"stop with a modifier code the program never writes", kStopHotkey, 8, 66,
         "注册终止热键失败，请重新换个热键注册，否则无法终止。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every fixture member is reset so no registration, file or message carries over between
        // cases.
        tables = HotkeyTables{};
        tables.keys = {122, 35};
        registrar = fr::testing::FakeHotkeyRegistrar{};
        registrar.takenElsewhere.insert(taken);
        file = MemoryByteFile{};
        dialogs = fr::testing::RecordingDialogs{};
        ASSERT_TRUE(apply());
        const std::string saved = file.content();

        // The other entry gets a new combination that works.
        const HotkeyEntry other = c.failing == kStartHotkey ? kStopHotkey : kStartHotkey;
        tables.modifiers[other] = 2;
        tables.keys[other] = 66;
        tables.modifiers[c.failing] = c.modifier;
        tables.keys[c.failing] = c.key;
        RecordingView view;
        EXPECT_FALSE(apply(&view));

        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, gbk(c.message));
        EXPECT_EQ(view.boxes[c.failing], gbk("无"));
        EXPECT_EQ(view.closed, 0);
        EXPECT_EQ(file.content(), saved);
        // The failing hotkey still works with its previous combination.
        EXPECT_TRUE(active(c.failing, c.failing == kStartHotkey ? kF11 : kEnd));
        // When start fails, stop is still End, so the failure ends the apply before the stop entry
        // is registered again. When stop fails, start has already moved to its new combination.
        if (c.failing == kStartHotkey) {
            // The stop hotkey was not touched: still End, whatever its box shows.
            EXPECT_TRUE(active(kStopHotkey, kEnd));
        } else {
            // The start hotkey has its new combination (Shift + B).
            EXPECT_TRUE(active(kStartHotkey, std::make_pair(4, 66)));
        }
        EXPECT_EQ(registrar.active.size(), 2u);
        // Both ids still name records, whichever registration failed.
        EXPECT_TRUE(dispatchHotkey(tables, tables.ids[kStartHotkey]));
        EXPECT_TRUE(dispatchHotkey(tables, tables.ids[kStopHotkey]));
    }
}

// When the very first registration is refused, nothing is registered, the ids stay 0, no file is
// created and one message reports the start hotkey.
TEST_F(ApplyTest, AFailureBeforeAnythingWasRegisteredLeavesItUnregistered) {
    registrar.takenElsewhere.insert(kF11);
    EXPECT_FALSE(apply());
    EXPECT_EQ(tables.ids, (std::array<std::int32_t, 2>{0, 0}));
    EXPECT_TRUE(registrar.active.empty());
    EXPECT_FALSE(file.exists());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, gbk("注册启动热键失败，请重新换个热键注册，否则无法启动。"));
}

}  // namespace
}  // namespace fr
