// What a person sees of a dialog's controls: the label beside each, its kind, its
// state, its value and, for lists, their entries; and the controls found by the words
// a person reads.
#pragma once

#include <string>
#include <vector>

#include "host/control_names.h"

namespace host {

// Two texts the same without regard to case, as Windows compares them.
bool SameText(const std::u16string& a, const std::u16string& b);

// The window class of a window, compared without regard to case.
bool IsClass(HWND window, const char16_t* name);

// Whether a list or drop-down list keeps the texts of its entries: an owner-drawn one
// that keeps none holds only its entries' values.
bool KeepsEntryTexts(HWND control);

// The text of every entry of a list or drop-down list (empty for any other control, and
// for a list that keeps no texts of its entries).
std::vector<std::u16string> ListEntries(HWND control);

// The label a person reads beside the control: the caption of a button, check box or
// radio button, else the text of the label just before it in the dialog; without its
// "&" and a trailing ":" or "...". "" when it has none.
std::string ControlLabel(HWND control);

// The control of the dialog whose label is the text (any case): its id, or 0 with the
// reason in *why (no label reads so, or several controls have it).
WORD ControlIdByLabel(HWND dialog, const std::string& label, std::string* why);

// The labels and symbol names of the dialog's controls nearest to a name that none
// has, for a message: "nearest: Paper size, Paper source" or "" when none is near.
std::string NearestControlNames(HWND dialog, const std::vector<ControlName>& names, const std::string& name);

// The dialog's line, `dialog ID "Title"` (its id as the names find it), then every
// control of the dialog, one a line: its id, label, symbol name, kind, state (shown or
// hidden, greyed, locked), value, and the entries of a list on the next line.
std::string ListControls(HWND dialog, const std::vector<ControlName>& names);

}  // namespace host
