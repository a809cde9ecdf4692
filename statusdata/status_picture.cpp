// Layered status pictures.
#include "statusdata/nol_internal.h"

namespace nol {

BitmapInfo* CreatePicture(DWORD, const PrnInfoEx*, DWORD* error) {
    *error = 120;
    return nullptr;
}

}  // namespace nol
