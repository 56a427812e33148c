// The line routines on a fuzzed file driven by a fuzzed sequence of batches:
// each batch names a section, then reads and writes keys in it, the first
// call from the start of the file and the others continuing, as the program's
// batches do. Whatever the file holds:
// - a value written is read back (from its section, or continuing from where
//   the write continued) when neither the key nor the value nor the section
//   name holds a line break, bracket or end-of-text byte;
// - a write changes no byte in front of its section (or, when it adds the
//   section, in front of where the section is added), and a continuing one
//   no byte in front of where it continues;
// - a write leaves every line but the one it replaces reading as it did: it
//   only inserts lines in one place (when key, value and section hold no
//   end-of-text byte);
// - a read changes nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "shell/settings_file.h"

namespace {

bool lineSafe(std::string_view text) {
    for (const char c : text) {
        if (c == '\r' || c == '\n' || c == '[' || c == ']' || c == '\0' || c == '\x1a') return false;
    }
    return true;
}

// Where the section's lines start, or where it would be added.
std::size_t sectionPosition(const fr::IniFile& file, std::string_view section) {
    fr::IniFile probe(file.bytes());
    fr::readIniValue(probe, section, true, {});
    return probe.position() > 0 ? probe.position() : probe.logicalEnd();
}

bool holdsEndOfText(std::string_view text) {
    return text.find('\0') != std::string_view::npos || text.find('\x1a') != std::string_view::npos;
}

// The lines as a reader sees them, up to the end of the text.
std::vector<std::string> readerLines(const std::string& bytes) {
    fr::IniFile file(bytes);
    std::vector<std::string> lines;
    while (!file.atEnd()) lines.push_back(file.readLine());
    return lines;
}

// after is before with lines inserted at one place, of which at most one old
// line was taken away.
void mustKeepOtherLines(const std::string& before, const std::string& after) {
    const std::vector<std::string> old = readerLines(before);
    const std::vector<std::string> now = readerLines(after);
    std::size_t prefix = 0;
    while (prefix < old.size() && prefix < now.size() && old[prefix] == now[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < old.size() - prefix && suffix < now.size() - prefix &&
           old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix]) {
        ++suffix;
    }
    if (old.size() - prefix - suffix > 1) std::abort();
}

void mustKeepPrefix(const std::string& before, const std::string& after, std::size_t length) {
    if (after.size() < length || after.compare(0, length, before, 0, length) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // Short texts from a small alphabet meet the file's own keys and sections often.
    auto text = [&in] {
        static constexpr std::string_view kWords[] = {
            "\xb3\xcc\xd0\xf2", "\xb5\xf6\xd3\xe3", "a", "=", " ", "\xa1\xa1", "\r", "\n", "[", "]", "\x81", "\x1a"};
        std::string out;
        const int n = in.ConsumeIntegralInRange(0, 3);
        for (int i = 0; i < n; ++i) {
            if (in.ConsumeBool()) {
                out += kWords[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kWords) - 1)];
            } else {
                out += in.ConsumeRandomLengthString(4);
            }
        }
        return out;
    };
    fr::IniFile file(in.ConsumeRandomLengthString(4096));

    for (int batch = 0; batch < 8 && in.remaining_bytes() > 0; ++batch) {
        const std::string section = text();
        const int calls = in.ConsumeIntegralInRange(1, 6);
        for (int call = 0; call < calls; ++call) {
            const bool fromStart = call == 0;
            const std::string key = text();
            const std::string before = file.bytes();
            const std::size_t here = fromStart ? sectionPosition(file, section) : file.position();
            if (in.ConsumeBool()) {
                fr::readIniValue(file, fromStart ? section : std::string{}, fromStart, key);
                if (file.bytes() != before) std::abort();
                continue;
            }
            const std::string value = text();
            fr::writeIniValue(file, fromStart ? section : std::string{}, fromStart, key, value);
            mustKeepPrefix(before, file.bytes(), here);
            if (!holdsEndOfText(key) && !holdsEndOfText(value) && !holdsEndOfText(section)) {
                mustKeepOtherLines(before, file.bytes());
            }
            if (lineSafe(key) && lineSafe(value) && (!fromStart || lineSafe(section))) {
                // A continuing read finds it where the continuing write put it.
                fr::IniFile check(file.bytes());
                check.seek(here);
                if (fr::readIniValue(check, section, fromStart, key) != value) std::abort();
            }
        }
    }
    return 0;
}
