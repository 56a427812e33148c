/*
 * Turns key codes and modifier codes into the text the hotkey window shows, keeps the start and
 * stop entries of the hotkey tables as keys are typed, and registers them through the registrar.
 * Combinations reach tables.modifiers and tables.keys from the file on load or from key-downs
 * while editing; an apply hands them to the registrar and, on success, writes them back to the
 * file. Ids come from the records list, which only grows, so a dispatch finds a record at id minus
 * one.
 */
#include "shell/hotkeys.h"

#include <array>
#include <string_view>

#include "shell/settings_file.h"
#include "shell/texts.h"

namespace fr {
namespace {

// One row of kModifiers: the RegisterHotKey flags and the text shown in front of the key name for
// one modifier code.
struct ModifierRow {
    std::int32_t flags;
    std::string_view prefix;
};

// By modifier code: Ctrl 1, Shift 2, Alt 4 become MOD_CONTROL 2, MOD_SHIFT 4,
// MOD_ALT 1; the prefixes name Ctrl, then Alt, then Shift.
constexpr std::array<ModifierRow, 8> kModifiers{{
    {0, ""},
    {2, "Ctrl + "},
    {4, "Shift + "},
    {6, "Ctrl + Shift + "},
    {1, "Alt + "},
    {3, "Ctrl + Alt + "},
    {5, "Alt + Shift + "},
    {7, "Ctrl + Alt + Shift + "},
}};

// Codes 0 to 7 are the indices of kModifiers; any other code gives -1 flags and an empty prefix.
bool knownModifierCode(std::int32_t code) {
    return code >= 0 && code < static_cast<std::int32_t>(kModifiers.size());
}

// Shift, Ctrl and Alt pressed on their own start a combination instead of finishing one.
bool isModifierKey(std::int32_t key) {
    return key == kKeyShift || key == kKeyCtrl || key == kKeyAlt;
}

// What was registered for an entry before an apply, to put back when its new
// combination is refused.
struct Registration {
    bool registered = false;
    std::int32_t flags = 0;
    std::int32_t key = 0;
};

// Reads the entry's live registration through its id: an id of 0, or one without a record, means
// nothing to put back; id 3, for example, is records[2].
Registration currentRegistration(const HotkeyTables& tables, HotkeyEntry entry) {
    const std::int32_t id = tables.ids[entry];
    if (id <= 0 || static_cast<std::size_t>(id) > tables.records.size()) return {};
    const HotkeyRecord& record = tables.records[static_cast<std::size_t>(id) - 1];
    return {true, record.flags, record.key};
}

std::int32_t registerWithFlags(HotkeyTables& tables, HotkeyRegistrar& registrar, WindowHandle window,
                               std::int32_t flags, std::int32_t key, std::function<void()> callback) {
    // RegisterHotKey would take key 0, and the hotkey could then never be pressed.
    if (flags < 0 || key == 0) return 0;
    // Ids run 1, 2, 3, ... over the run: one record per success, never removed.
    const auto id = static_cast<std::int32_t>(tables.records.size()) + 1;
    // The id is taken before the registrar is asked, so a refusal leaves the records and the next
    // id unchanged.
    if (!registrar.registerHotkey(window, id, flags, key)) return 0;
    // The record keeps its own copy of the callback, and a dispatch runs that copy, not
    // tables.callbacks.
    tables.records.push_back(HotkeyRecord{window, flags, key, id, std::move(callback)});
    // Records are never removed, so id 1 comes up once per run and firstRegistration is called
    // once, after that record is stored.
    if (id == 1) registrar.firstRegistration(window);
    return id;
}

// Registration holds flags that are already converted, not a modifier code, so this calls
// registerWithFlags directly; the entry gets a new id, or 0 when there was nothing to restore or
// the registrar refuses now.
std::int32_t restore(HotkeyTables& tables, HotkeyRegistrar& registrar, WindowHandle window, HotkeyEntry entry,
                     const Registration& previous) {
    if (!previous.registered) return 0;
    return registerWithFlags(tables, registrar, window, previous.flags, previous.key, tables.callbacks[entry]);
}

}  // namespace

// Digits, letters, numpad digits and F1 to F14 are computed from their codes, e.g. 122 gives "F"
// followed by 122 - 111, "F11"; other named codes come from kRanges.
std::string keyCodeToName(std::int32_t key) {
    struct Range {
        std::int32_t first;
        std::int32_t last;
        std::string_view names;  // one per code, separated by '|'
    };
    // Each range lists the names of its codes from first to last, so a code's name is the field at
    // position key - first.
    static constexpr Range kRanges[] = {
        {3, 3, "Break"},
        {8, 9, "BackSpace|Tab"},
        {13, 13, "Enter"},
        {16, 20, "Shift|Ctrl|Alt|Pause|CapsLock"},
        {27, 27, "Esc"},
        {32, 40, "Space|PageUp|PageDown|End|Home|Left|Up|Right|Dowm"},
        {45, 46, "Insert|Delete"},
        {106, 107, "Num *|Num +"},
        {127, 127, "F16"},
        {144, 145, "NumLock|ScrollLock"},
        {186, 192, ";|=|,|-|.|/|`"},
        {219, 222, "[|\\|]|'"},
    };
    if (key >= 48 && key <= 57) return std::string(1, static_cast<char>('0' + key - 48));
    if (key >= 65 && key <= 90) return std::string(1, static_cast<char>('A' + key - 65));
    if (key >= 96 && key <= 105) return std::string("Num ").append(1, static_cast<char>('0' + key - 96));
    if (key >= 112 && key <= 125) return std::string("F").append(std::to_string(key - 111));
    for (const Range& r : kRanges) {
        if (key < r.first || key > r.last) continue;
        std::string_view names = r.names;
        // Drops one '|'-ended field per code before key; e.g. key 35 in range 32 to 40 drops three
        // fields, and the rest cut at the next '|' gives "End".
        for (std::int32_t k = r.first; k < key; ++k) names.remove_prefix(names.find('|') + 1);
        return std::string(names.substr(0, names.find('|')));
    }
    // A code outside every range, such as 0, has no name, so its combination shows only the
    // prefix.
    return {};
}

std::int32_t modifierFlags(std::int32_t modifierCode) {
    return knownModifierCode(modifierCode) ? kModifiers[static_cast<std::size_t>(modifierCode)].flags : -1;
}

std::string modifierPrefix(std::int32_t modifierCode) {
    return knownModifierCode(modifierCode) ? std::string(kModifiers[static_cast<std::size_t>(modifierCode)].prefix)
                                           : std::string();
}

// E.g. code 3 and key 65 give " Ctrl + Shift + A".
std::string combinationText(std::int32_t modifierCode, std::int32_t key) {
    std::string text = " ";
    text += modifierPrefix(modifierCode);
    text += keyCodeToName(key);
    return text;
}

std::int32_t registerHotkeyCallback(HotkeyTables& tables, HotkeyRegistrar& registrar, WindowHandle window,
                                    std::int32_t modifierCode, std::int32_t key, std::function<void()> callback) {
    // A code outside 0 to 7 becomes -1 here and is refused by registerWithFlags without asking the
    // system.
    return registerWithFlags(tables, registrar, window, modifierFlags(modifierCode), key, std::move(callback));
}

// Ids are 1-based positions in records, so 0, a negative id or one past the end matches nothing; a
// record with an empty callback still counts as dispatched.
bool dispatchHotkey(const HotkeyTables& tables, std::int32_t id) {
    if (id <= 0 || static_cast<std::size_t>(id) > tables.records.size()) return false;
    const HotkeyRecord& record = tables.records[static_cast<std::size_t>(id) - 1];
    if (record.callback) record.callback();
    return true;
}

std::string onHotkeyEditKeyDown(HotkeyTables& tables, HotkeyEntry entry, std::int32_t key, std::int32_t state) {
    std::string text = " ";
    if (state > 0) text += modifierPrefix(state);
    // The modifier state is stored even when the key is itself a modifier.
    tables.modifiers[entry] = state;
    // A non-modifier key completes the combination (state 1 and key 65 show " Ctrl + A" and store
    // 65); a modifier with at most one other held clears the key; with two or more held (state 3,
    // 5, 6 or 7) only the prefix is shown and the stored key stays as it was.
    if (!isModifierKey(key)) {
        text += keyCodeToName(key);
        tables.keys[entry] = key;
    } else if (state == 0 || state == 1 || state == 2 || state == 4) {
        // A modifier typed first: shown as the start of a combination, no key yet.
        text += keyCodeToName(key) + " + ";
        // With key 0 the entry is refused on apply until a non-modifier key is typed.
        tables.keys[entry] = 0;
    }
    return text;
}

void loadHotkeySettings(HotkeyTables& tables, ByteFile& settings, HotkeyWindowView* openWindow) {
    const std::vector<std::string> v =
        readIniBatch(settings, texts::kSectionProgram,
                     {texts::kKeyStartModifier, texts::kKeyStartKey, texts::kKeyStopModifier, texts::kKeyStopKey});
    // A missing setting reads as "": a missing modifier parses as 0, while a missing key leaves
    // the key already in the table.
    for (const HotkeyEntry entry : {kStartHotkey, kStopHotkey}) {
        // The batch returns values in request order: start modifier, start key, stop modifier,
        // stop key.
        const std::string& modifier = v[entry == kStartHotkey ? 0 : 2];
        const std::string& key = v[entry == kStartHotkey ? 1 : 3];
        tables.modifiers[entry] = parseIniInteger(modifier);
        if (!key.empty()) tables.keys[entry] = parseIniInteger(key);
        if (openWindow != nullptr) {
            openWindow->setBoxText(entry, combinationText(tables.modifiers[entry], tables.keys[entry]));
        }
    }
}

bool applyHotkeySettings(HotkeyTables& tables, HotkeyRegistrar& registrar, WindowHandle mainWindow, ByteFile& settings,
                         UserDialogs& dialogs, HotkeyWindowView* openWindow) {
    // The live registrations are captured before anything is released, since the release below
    // sets both ids to 0.
    const Registration previousStart = currentRegistration(tables, kStartHotkey);
    const Registration previousStop = currentRegistration(tables, kStopHotkey);
    // Both are released before either is registered, so swapping the two
    // combinations in one apply works.
    for (const HotkeyEntry entry : {kStartHotkey, kStopHotkey}) {
        if (tables.ids[entry] != 0) registrar.unregisterHotkey(mainWindow, tables.ids[entry]);
        tables.ids[entry] = 0;
    }

    // Callbacks are copied, not moved, so tables.callbacks stays filled for later applies and
    // restores.
    tables.ids[kStartHotkey] = registerHotkeyCallback(tables, registrar, mainWindow, tables.modifiers[kStartHotkey],
                                                      tables.keys[kStartHotkey], tables.callbacks[kStartHotkey]);
    if (tables.ids[kStartHotkey] == 0) {
        if (openWindow != nullptr) openWindow->setBoxText(kStartHotkey, texts::kHotkeyNone);
        // A refused start hotkey also puts the stop hotkey back, because both were released above;
        // the new stop combination is never tried.
        tables.ids[kStartHotkey] = restore(tables, registrar, mainWindow, kStartHotkey, previousStart);
        tables.ids[kStopHotkey] = restore(tables, registrar, mainWindow, kStopHotkey, previousStop);
        dialogs.showMessage(texts::kDefaultCaption, texts::kStartHotkeyFailed);
        return false;
    }

    tables.ids[kStopHotkey] = registerHotkeyCallback(tables, registrar, mainWindow, tables.modifiers[kStopHotkey],
                                                     tables.keys[kStopHotkey], tables.callbacks[kStopHotkey]);
    if (tables.ids[kStopHotkey] == 0) {
        if (openWindow != nullptr) openWindow->setBoxText(kStopHotkey, texts::kHotkeyNone);
        // Here the start hotkey keeps its new registration while the stop hotkey goes back to its
        // old one; the file is not written, so it still holds the old start combination.
        tables.ids[kStopHotkey] = restore(tables, registrar, mainWindow, kStopHotkey, previousStop);
        dialogs.showMessage(texts::kDefaultCaption, texts::kStopHotkeyFailed);
        return false;
    }

    // Nothing to report when the file cannot be written: the hotkeys work for
    // this run and the file keeps what it had.
    [[maybe_unused]] const bool saved =
        writeIniBatch(settings, texts::kSectionProgram,
                      {
                          {texts::kKeyStartModifier, std::to_string(tables.modifiers[kStartHotkey])},
                          {texts::kKeyStartKey, std::to_string(tables.keys[kStartHotkey])},
                          {texts::kKeyStopModifier, std::to_string(tables.modifiers[kStopHotkey])},
                          {texts::kKeyStopKey, std::to_string(tables.keys[kStopHotkey])},
                      });
    // Without an open window nothing is closed or confirmed, and the return value is the only
    // result.
    if (openWindow != nullptr) {
        openWindow->close();
        dialogs.showMessage(texts::kDefaultCaption, texts::kHotkeysApplied);
    }
    return true;
}

}  // namespace fr
