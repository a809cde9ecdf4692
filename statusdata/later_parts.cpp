// The work behind the exports that later parts of the library provide: reply
// verification, status merge and ranking, texts, pictures and the record
// conversions. Until they are built each answers "not implemented", after the
// export has checked its arguments.
#include "statusdata/nol_internal.h"

namespace nol {

namespace {
constexpr DWORD kNotImplemented = 120;  // ERROR_CALL_NOT_IMPLEMENTED
}  // namespace

DWORD MergeStatusTree(DWORD, InfoPacket*, PrnInfoEx*) { return kNotImplemented; }
DWORD ComposeStatusText(DWORD, const PrnInfoEx*, DWORD, char*, size_t) { return kNotImplemented; }
DWORD DeviceName(DWORD, const void*, DWORD, char*, size_t) { return kNotImplemented; }
DWORD ConvertManagementRecord(DWORD, PMInfo*, DWORD, DWORD, PrnInfoEx*) { return kNotImplemented; }

BitmapInfo* CreatePicture(DWORD, const PrnInfoEx*, DWORD* error) {
    *error = kNotImplemented;
    return nullptr;
}

}  // namespace nol
