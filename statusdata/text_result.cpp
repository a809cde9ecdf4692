// The size protocol shared by the text exports.
#include <cstring>

#include "statusdata/nol_internal.h"

namespace nol {

BOOL FinishText(DWORD error, const char* text, LPSTR buffer, DWORD* size) {
    if (error != NO_ERROR) {
        SetLastError(error);  // the size word stays as it was
        return FALSE;
    }
    DWORD needed = DWORD(std::strlen(text) + 1);
    DWORD had = *size;
    *size = needed;
    if (!buffer || had < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, text, needed);
    SetLastError(NO_ERROR);
    return TRUE;
}

}  // namespace nol
