// The settings file "配置.ini": its line routines, which edit the file line by
// line in place (a changed value replaces its line, a missing key is inserted
// into its section, a missing section is appended; every other byte stays as
// it was), and the batches that read or write the keys of one section on one
// opening of the file.
//
// The routines work on an IniFile, the file's bytes in memory with a current
// position; a batch loads it from a ByteFile and, when it wrote anything, hands
// the edited bytes back to the ByteFile to replace the file's content.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_file.h"
#include "shell/fish_selection.h"

namespace fr {

// The file's bytes and the position the line routines share within a batch.
class IniFile {
public:
    explicit IniFile(std::string bytes = {}) : bytes_(std::move(bytes)) {}

    const std::string& bytes() const { return bytes_; }
    std::size_t position() const { return pos_; }
    void seek(std::size_t pos) { pos_ = pos < bytes_.size() ? pos : bytes_.size(); }

    // True at or past the end, or in front of a 0x00 or 0x1A byte.
    bool atEnd() const;
    // Collects bytes up to a LF, a 0x00 or 0x1A byte or the end; a byte of 0x80
    // or above takes the next byte with it, so a GBK trail byte is never taken
    // for a line end. Moves past the LF but stays in front of 0x00 or 0x1A;
    // one CR at the end of the collected bytes is dropped.
    std::string readLine();
    // Inserts text followed by CR LF at the position; the position ends behind it.
    void insertLine(std::string_view text);
    void insertBytes(std::string_view bytes);
    // Removes up to count bytes at the position.
    void erase(std::size_t count);
    // Where a reader going line by line from the start stops: the first 0x00 or
    // 0x1A byte that is not the trail byte of a double-byte character, else the
    // physical end.
    std::size_t logicalEnd() const;

private:
    std::string bytes_;
    std::size_t pos_ = 0;
};

// The value of key in section, or an empty text when it is not found. With
// fromStart false the section is not used and the search continues at the
// position the previous call of the batch left.
std::string readIniValue(IniFile& file, std::string_view section, bool fromStart, std::string_view key);
// Replaces the key's line, inserts it into its section or appends the section;
// always true.
bool writeIniValue(IniFile& file, std::string_view section, bool fromStart, std::string_view key,
                   std::string_view value);

// A number read from the start of a value: leading white space and one sign,
// then digits up to the first other character; no digits gives 0. Saturates at
// the limits of int32.
std::int32_t parseIniInteger(std::string_view value);

struct IniEntry {
    std::string_view key;
    std::string value;
};

// Reads the keys of one section in the given order on one opening (the first
// call from the start of the file, the others continuing). A missing file is
// created empty; a file that cannot be read gives empty texts.
std::vector<std::string> readIniBatch(ByteFile& file, std::string_view section,
                                      const std::vector<std::string_view>& keys);
// Writes the entries of one section in the given order on one opening. False
// when the file could not be read (it is then left alone, never overwritten
// with a section alone) or could not be replaced.
bool writeIniBatch(ByteFile& file, std::string_view section, const std::vector<IniEntry>& entries);

// Section "钓鱼": the main window's settings.
struct FishingSettings {
    std::int32_t alarm = 0;        // position in "组合框_奖励框", -1 none
    std::int32_t flashFish = 0;    // position in "组合框_闪光鱼", -1 none
    std::int32_t npc = 0;          // position in "组合框_NPC", -1 none
    std::int32_t inputMethod = 0;  // position in "组合框_模拟", -1 none
    bool stopOnTrouble = false;    // "选择框_异常"
    bool fastReel = false;         // "选择框_超快拉竿"
    FishSelectionBytes fish = defaultFish();
    bool fishStored = false;  // "鱼" had a value: the boxes show the chosen buyer's row

    static FishSelectionBytes defaultFish() { return fishSelectionFromValue({}); }
};

// Reads "报警", "闪光鱼", "NPC", "模拟", "异常", "超快拉竿", "鱼" in this order.
FishingSettings loadFishingSettings(ByteFile& file);
// Writes "鱼", "报警", "闪光鱼", "NPC", "模拟", "超快拉竿", "异常" in this order.
bool saveFishingSettings(ByteFile& file, const FishingSettings& settings);

}  // namespace fr
