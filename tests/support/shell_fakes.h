// Fakes of the shell's outside world: message boxes and the browser, and the
// system's hotkey registration.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/user_dialogs.h"
#include "shell/hotkeys.h"

namespace fr::testing {

class RecordingDialogs : public UserDialogs {
public:
    struct Box {
        std::string caption;
        std::string text;
    };
    void showMessage(const std::string& caption, const std::string& text) override {
        messages.push_back({caption, text});
    }
    bool askYesNo(const std::string& caption, const std::string& text) override {
        questions.push_back({caption, text});
        return answerYes;
    }
    void openAddress(const std::string& address) override { opened.push_back(address); }

    bool answerYes = true;
    std::vector<Box> messages;
    std::vector<Box> questions;
    std::vector<std::string> opened;
};

// Refuses what RegisterHotKey refuses: a combination (flags, key) that is
// already registered, or one taken by another program. Like the real call it
// accepts key 0.
class FakeHotkeyRegistrar : public HotkeyRegistrar {
public:
    using Combination = std::pair<std::int32_t, std::int32_t>;  // flags, key

    bool registerHotkey(WindowHandle window, std::int32_t id, std::int32_t flags, std::int32_t key) override {
        ++attempts;
        const Combination c{flags, key};
        if (takenElsewhere.count(c) != 0) return false;
        for (const auto& [where, combination] : active) {
            if (combination == c) return false;
        }
        if (active.count({window, id}) != 0) return false;
        active[{window, id}] = c;
        return true;
    }
    void unregisterHotkey(WindowHandle window, std::int32_t id) override { active.erase({window, id}); }
    void firstRegistration(WindowHandle window) override { subclassed.push_back(window); }

    // The combination registered under an id, if any.
    bool isActive(WindowHandle window, std::int32_t id, Combination c) const {
        const auto it = active.find({window, id});
        return it != active.end() && it->second == c;
    }

    std::set<Combination> takenElsewhere;
    std::map<std::pair<WindowHandle, std::int32_t>, Combination> active;
    std::vector<WindowHandle> subclassed;
    int attempts = 0;
};

}  // namespace fr::testing
