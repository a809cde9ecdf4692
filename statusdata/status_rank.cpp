// Status merge, normalisation and ranking.
#include "statusdata/nol_internal.h"

namespace nol {

DWORD MergeStatusTree(DWORD, InfoPacket*, PrnInfoEx*) { return 120; }

}  // namespace nol
