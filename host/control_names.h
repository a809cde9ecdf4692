// The names of a driver's dialog controls, as its UI resource module publishes them:
// an RCDATA resource "CONTROLNAMES" that lists, for each dialog, its controls' ids
// and symbol names.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

namespace host {

struct ControlName {
    WORD dialog = 0;
    WORD control = 0;
    std::string name;
};

// The dependent files of the printer's driver, as the spooler lists them (paths in
// the driver folder); empty when the driver cannot be read.
std::vector<std::u16string> DriverDependentFiles(HANDLE printer);

// Reads a control-name table: a DWORD count, then per record a WORD dialog id, a
// WORD control id, a WORD name length in bytes and the name's ASCII bytes. False
// when the bytes are short, run on past the records or a record is damaged (an id or
// a name length of 0); the table is then left empty.
[[nodiscard]] bool ReadControlNames(const BYTE* data, size_t size, std::vector<ControlName>* names);

// The control-name table of the printer's UI resource module: the first of the
// driver's dependent files that is loaded in this process (the driver loads its UI
// resource module while a sheet is open) and carries the resource. "" or the reason.
std::string LoadControlNames(HANDLE printer, std::vector<ControlName>* names);

// The id of the control named name in the open dialog: 0 with the reason in *why when
// no control of the dialog has the name, or when several of its controls share it.
WORD ControlIdByName(const std::vector<ControlName>& names, const std::string& name, HWND dialog, std::string* why);

}  // namespace host
