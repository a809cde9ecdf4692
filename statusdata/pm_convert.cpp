// Conversion of printer-management records into the extended record.
#include "statusdata/nol_internal.h"

namespace nol {

DWORD ConvertManagementRecord(DWORD, PMInfo*, DWORD, DWORD, PrnInfoEx*) { return 120; }

}  // namespace nol
