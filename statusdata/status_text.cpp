// Localised status texts and device names.
#include "statusdata/nol_internal.h"

namespace nol {

DWORD ComposeStatusText(DWORD, const PrnInfoEx*, DWORD, char*, size_t) { return 120; }
DWORD DeviceName(DWORD, const void*, DWORD, char*, size_t) { return 120; }

}  // namespace nol
