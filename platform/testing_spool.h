// Test controls of the spooler's directory publication. Only tests include this; no
// module code path reaches these functions.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

#ifndef PLATTEST
#define PLATTEST __attribute__((visibility("default")))
#endif

namespace plattest {

// What SetPrinterW at level 7 was asked through a valid printer handle, oldest first
// (the most recent 64): the action and the object GUID ("" for a null pointer),
// whatever the answer. ClearPublicationLog empties it; a new root does not.
struct PublicationRecord {
    DWORD action;
    std::u16string guid;
};
PLATTEST std::vector<PublicationRecord> PublicationLog();
PLATTEST void ClearPublicationLog();

}  // namespace plattest
