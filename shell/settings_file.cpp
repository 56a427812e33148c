#include "shell/settings_file.h"

#include <algorithm>
#include <limits>

#include "shell/texts.h"

namespace fr {
namespace {

constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kEndOfFileMark = 0x1A;
constexpr unsigned char kFirstLeadByte = 0x80;

bool endsText(unsigned char c) {
    return c == 0x00 || c == kEndOfFileMark;
}

// The step from a byte to the next character: a lead byte takes its trail
// byte, but never past the end of the file.
std::size_t characterLength(const std::string& bytes, std::size_t at) {
    if (static_cast<unsigned char>(bytes[at]) >= kFirstLeadByte && at + 1 < bytes.size()) return 2;
    return 1;
}

// What goes in front of a line inserted at `at` so that a reader sees it start
// a line of its own: nothing at the start or behind a LF that ends a line; a
// LF alone behind a CR, which CR LF would leave in the line before (so that
// line, or a header ending in it, would no longer read as it did); else CR LF.
// A LF that is the trail byte of a double-byte character ends no line.
std::string_view lineBreakBefore(const std::string& bytes, std::size_t at) {
    if (at == 0) return {};
    std::size_t last = 0;
    for (std::size_t i = 0; i < at; i += characterLength(bytes, i)) last = i;
    if (last + 1 == at && static_cast<unsigned char>(bytes[last]) == kLineFeed) return {};
    if (static_cast<unsigned char>(bytes[at - 1]) == kCarriageReturn) return "\n";
    return "\r\n";
}

std::string headerLine(std::string_view section) {
    std::string line = "[";
    line += section;
    line += "]";
    return line;
}

// The reader's end of a section: "[" first and "]" as the very last byte.
bool endsSectionForReader(std::string_view line) {
    return !line.empty() && line.front() == '[' && line.back() == ']';
}

// The writer's end of a section: "[" first and "]" last once half-width and
// GBK full-width spaces are removed from both ends.
bool endsSectionForWriter(std::string_view line) {
    if (line.empty() || line.front() != '[') return false;
    constexpr std::string_view kWideSpace = "\xA1\xA1";
    for (;;) {
        if (!line.empty() && line.back() == ' ') {
            line.remove_suffix(1);
        } else if (line.ends_with(kWideSpace)) {
            line.remove_suffix(kWideSpace.size());
        } else {
            break;
        }
    }
    return !line.empty() && line.back() == ']';
}

std::string keyPattern(std::string_view key) {
    std::string pattern(key);
    pattern += "=";
    return pattern;
}

}  // namespace

bool IniFile::atEnd() const {
    return pos_ >= bytes_.size() || endsText(static_cast<unsigned char>(bytes_[pos_]));
}

std::string IniFile::readLine() {
    std::string line;
    while (pos_ < bytes_.size()) {
        const auto c = static_cast<unsigned char>(bytes_[pos_]);
        if (c == kLineFeed) {
            ++pos_;
            break;
        }
        if (endsText(c)) break;
        const std::size_t n = characterLength(bytes_, pos_);
        line.append(bytes_, pos_, n);
        pos_ += n;
    }
    if (!line.empty() && static_cast<unsigned char>(line.back()) == kCarriageReturn) line.pop_back();
    return line;
}

void IniFile::insertBytes(std::string_view bytes) {
    bytes_.insert(pos_, bytes);
    pos_ += bytes.size();
}

void IniFile::insertLine(std::string_view text) {
    std::string line(text);
    line += "\r\n";
    insertBytes(line);
}

void IniFile::erase(std::size_t count) {
    bytes_.erase(pos_, std::min(count, bytes_.size() - pos_));
}

std::size_t IniFile::logicalEnd() const {
    std::size_t at = 0;
    while (at < bytes_.size() && !endsText(static_cast<unsigned char>(bytes_[at]))) at += characterLength(bytes_, at);
    return at;
}

std::string readIniValue(IniFile& file, std::string_view section, bool fromStart, std::string_view key) {
    const std::string pattern = keyPattern(key);
    std::size_t start = file.position();
    bool found = !fromStart;
    if (fromStart) {
        file.seek(0);
        start = 0;
        const std::string header = headerLine(section);
        while (!found && !file.atEnd()) {
            if (file.readLine() == header) {
                start = file.position();
                found = true;
            }
        }
    }
    while (found && !file.atEnd()) {
        const std::string line = file.readLine();
        if (endsSectionForReader(line)) break;
        if (line.starts_with(pattern)) {
            file.seek(start);
            return line.substr(pattern.size());
        }
    }
    file.seek(start);
    return {};
}

bool writeIniValue(IniFile& file, std::string_view section, bool fromStart, std::string_view key,
                   std::string_view value) {
    const std::string pattern = keyPattern(key);
    const std::string newLine = pattern + std::string(value);
    const std::string header = headerLine(section);
    std::size_t start = file.position();
    bool found = !fromStart;
    if (fromStart) {
        file.seek(0);
        start = 0;
        while (!found && !file.atEnd()) {
            if (file.readLine() == header) {
                start = file.position();
                found = true;
            }
        }
    }
    if (!found) {
        // Appended where a reader finds it: in front of a 0x00 or 0x1A byte
        // that ends the text early, else at the end.
        const std::size_t end = file.logicalEnd();
        file.seek(end);
        file.insertBytes(lineBreakBefore(file.bytes(), end));
        file.insertLine(header);
        file.insertLine(newLine);
        return true;
    }
    std::size_t lineStart = file.position();
    while (!file.atEnd()) {
        lineStart = file.position();
        const std::string line = file.readLine();
        if (endsSectionForWriter(line)) break;
        if (line.starts_with(pattern)) {
            // The line and the line end behind it (CR LF, a lone LF, or none).
            const std::size_t length = file.position() - lineStart;
            file.seek(lineStart);
            file.erase(length);
            file.insertLine(newLine);
            file.seek(start);
            return true;
        }
    }
    file.seek(lineStart);
    // A header that is the file's last bytes, without a line end: the new key
    // gets its own line instead of being glued to the header.
    const std::string_view lineBreak = lineBreakBefore(file.bytes(), lineStart);
    if (!lineBreak.empty()) {
        file.insertBytes(lineBreak);
        if (lineStart == start) start = file.position();
    }
    file.insertLine(newLine);
    file.seek(start);
    return true;
}

std::int32_t parseIniInteger(std::string_view value) {
    std::size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < value.size() && isSpace(value[i])) ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        magnitude = std::min(kLimit, magnitude * 10 + (value[i] - '0'));
    }
    const std::int64_t number = negative ? -magnitude : magnitude;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(number, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::vector<std::string> readIniBatch(ByteFile& file, std::string_view section,
                                      const std::vector<std::string_view>& keys) {
    std::string bytes;
    const ByteFileRead status = file.readAll(bytes);
    if (status == ByteFileRead::missing) {
        // Opening creates the file empty; whether that works changes nothing
        // for the reads, which all find nothing.
        [[maybe_unused]] const bool created = file.replaceAll({});
    }
    IniFile ini(std::move(bytes));
    std::vector<std::string> values;
    values.reserve(keys.size());
    bool first = true;
    for (const std::string_view key : keys) {
        values.push_back(readIniValue(ini, first ? section : std::string_view{}, first, key));
        first = false;
    }
    return values;
}

bool writeIniBatch(ByteFile& file, std::string_view section, const std::vector<IniEntry>& entries) {
    std::string bytes;
    const ByteFileRead status = file.readAll(bytes);
    if (status == ByteFileRead::failed) return false;
    IniFile ini(bytes);
    bool first = true;
    for (const IniEntry& entry : entries) {
        writeIniValue(ini, first ? section : std::string_view{}, first, entry.key, entry.value);
        first = false;
    }
    if (status == ByteFileRead::ok && ini.bytes() == bytes) return true;
    return file.replaceAll(ini.bytes());
}

FishingSettings loadFishingSettings(ByteFile& file) {
    const std::vector<std::string> v =
        readIniBatch(file, texts::kSectionFishing,
                     {texts::kKeyAlarm, texts::kKeyFlashFish, texts::kKeyNpc, texts::kKeyInputMethod,
                      texts::kKeyStopOnTrouble, texts::kKeyFastReel, texts::kKeyFish});
    FishingSettings s;
    s.alarm = parseIniInteger(v[0]);
    s.flashFish = parseIniInteger(v[1]);
    s.npc = parseIniInteger(v[2]);
    s.inputMethod = parseIniInteger(v[3]);
    s.stopOnTrouble = v[4] == texts::kTrue;
    s.fastReel = v[5] == texts::kTrue;
    s.fish = fishSelectionFromValue(v[6]);
    s.fishStored = !v[6].empty();
    return s;
}

bool saveFishingSettings(ByteFile& file, const FishingSettings& s) {
    auto flag = [](bool ticked) { return std::string(ticked ? texts::kTrue : texts::kFalse); };
    return writeIniBatch(file, texts::kSectionFishing,
                         {
                             {texts::kKeyFish, std::string(s.fish.begin(), s.fish.end())},
                             {texts::kKeyAlarm, std::to_string(s.alarm)},
                             {texts::kKeyFlashFish, std::to_string(s.flashFish)},
                             {texts::kKeyNpc, std::to_string(s.npc)},
                             {texts::kKeyInputMethod, std::to_string(s.inputMethod)},
                             {texts::kKeyFastReel, flag(s.fastReel)},
                             {texts::kKeyStopOnTrouble, flag(s.stopOnTrouble)},
                         });
}

}  // namespace fr
