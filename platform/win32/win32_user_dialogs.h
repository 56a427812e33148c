// Message boxes without an owner window (task-modal, so they belong to the
// calling thread) and the default browser, for the shell's logic.
#pragma once

#include <string>

#include "platform/user_dialogs.h"

namespace fr::win32 {

class Win32UserDialogs : public UserDialogs {
public:
    void showMessage(const std::string& caption, const std::string& text) override;
    bool askYesNo(const std::string& caption, const std::string& text) override;
    void openAddress(const std::string& address) override;
};

// The FileVersion text of the program file's own version resource ("1.0.6.1"),
// which the update offer compares and shows; empty when it cannot be read.
std::string programFileVersion();

}  // namespace fr::win32
