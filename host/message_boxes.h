// The message boxes that a driver raises while vdlx plays the person at the
// screen: each is written to standard error (caption, text and buttons) and
// answered as the command line says.
#pragma once

#include <string>

#include "platform/win32.h"

namespace host {

// The button a person presses; kDefault leaves every box to its default button.
enum class BoxAnswer { kDefault, kOk, kCancel, kYes, kNo };

// "ok", "cancel", "yes" or "no"; false for any other word.
bool ParseBoxAnswer(const std::string& word, BoxAnswer* answer);

// While it lives, every message box of the process is shown on standard error
// and answered: with the chosen button when the box has it, else with the box's
// default button.
// How many boxes have been answered in this process, and the text of the last one
// (its lines joined by blanks): what a dialog said when it did not do what was asked.
struct BoxSeen {
    int count = 0;
    std::string text;
};
BoxSeen LastMessageBox();

class MessageBoxAnswerer {
public:
    explicit MessageBoxAnswerer(BoxAnswer answer);
    ~MessageBoxAnswerer();
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

private:
    static int WINAPI Answer(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, void* self);
    BoxAnswer answer_;
};

}  // namespace host
