// The message boxes and the browser, as the shell's logic needs them. Boxes
// have no owner window and are task-modal; texts are GBK.
#pragma once

#include <string>

namespace fr {

class UserDialogs {
public:
    virtual ~UserDialogs() = default;
    // A box with an OK button and no icon.
    virtual void showMessage(const std::string& caption, const std::string& text) = 0;
    // A box with Yes and No buttons, no icon, brought to the foreground; true
    // for Yes.
    virtual bool askYesNo(const std::string& caption, const std::string& text) = 0;
    // Opens a web address in the user's default browser; an empty address
    // opens nothing.
    virtual void openAddress(const std::string& address) = 0;
};

}  // namespace fr
