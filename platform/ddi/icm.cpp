// Image colour management: profiles opened from memory are checked as ICC
// profiles and kept; transforms between a colour space and a profile are handles.
#include <cstring>

#include "platform/ddi/ddi_internal.h"
#include "platform/win32_icm.h"

namespace {

// Keeps colour profiles and transforms in two maps keyed by made-up handle numbers. A profile is
// opened from a memory buffer, checked by its header and copied; a transform records the handle of
// its destination profile, which must be open when the transform is made. One mutex guards both
// maps and the handle counter they share. No colours are converted here.
struct Profile {
    std::vector<BYTE> bytes;
};

std::mutex g_icmMutex;
// One counter serves both kinds of handle, so a profile and a transform never get the same number
// and closing one as the other fails.
uintptr_t g_nextIcm = 0x68000000;
// The map is never destroyed, so calls made while the program exits still find it. Callers hold
// g_icmMutex for as long as they use it.
std::map<uintptr_t, Profile>& Profiles() {
    static auto* m = new std::map<uintptr_t, Profile>;
    return *m;
}
std::map<uintptr_t, uintptr_t>& Transforms() {  // transform -> its destination profile
    static auto* m = new std::map<uintptr_t, uintptr_t>;
    return *m;
}

// Each byte is widened before the shift, as a byte of 0x80 or more shifted by 24 would overflow a
// signed int. The bytes 00 00 02 0C give 524.
uint32_t BigEndian32(const BYTE* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// An ICC profile: a 128-byte header whose size field the bytes hold and whose
// signature at offset 36 is "acsp".
bool IccHeaderHolds(const BYTE* data, DWORD size) {
    if (!data || size < 128) return false;
    const uint32_t declared = BigEndian32(data);
    // The buffer may be longer than the declared size but not shorter: 524 declared in 600 bytes
    // passes, in 500 it fails. The length check above makes the read at offset 36 stay inside the
    // buffer.
    return declared >= 128 && declared <= size && std::memcmp(data + 36, "acsp", 4) == 0;
}

}  // namespace

using plat::eng::Args;
using plat::eng::LogCall;

PLATAPI HPROFILE WINAPI OpenColorProfileW(PPROFILE profile, DWORD access, DWORD shareMode, DWORD creation) try {
    LogCall("OpenColorProfileW", [&] {
        return Args()
            .Add("type", profile ? profile->dwType : 0)
            .Add("size", profile ? profile->cbDataSize : 0)
            .Add("access", access)
            .Add("share", shareMode)
            .Add("creation", creation)
            .str();
    });
    // Share and creation modes are only logged; they play no part for a profile in memory.
    if (!profile || (access != PROFILE_READ && access != PROFILE_READWRITE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (profile->dwType != PROFILE_MEMBUFFER) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    const BYTE* data = static_cast<const BYTE*>(profile->pProfileData);
    if (!IccHeaderHolds(data, profile->cbDataSize)) {
        SetLastError(ERROR_INVALID_PROFILE);
        return nullptr;
    }
    // Asked only after the arguments pass, so a bad argument gives its own error even when a
    // failure is set up.
    if (plat::eng::ShouldFail("OpenColorProfileW")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_icmMutex);
    const uintptr_t h = g_nextIcm;
    g_nextIcm += 4;
    // The whole buffer is copied, including bytes past the declared size, so the caller may free
    // it after the call.
    Profiles()[h].bytes.assign(data, data + profile->cbDataSize);
    return reinterpret_cast<HPROFILE>(h);
} PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI CloseColorProfile(HPROFILE profile) try {
    LogCall("CloseColorProfile", "");
    std::lock_guard<std::mutex> lock(g_icmMutex);
    // Transforms hold only the handle number, so closing a profile leaves those made with it in
    // place until DeleteColorTransform.
    if (!Profiles().erase(reinterpret_cast<uintptr_t>(profile))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI HTRANSFORM WINAPI CreateColorTransformW(LPLOGCOLORSPACEW colourSpace, HPROFILE destination,
                                                HPROFILE target, DWORD flags) try {
    LogCall("CreateColorTransformW", [&] {
        return Args().Add("target", target ? "yes" : "none").Hex("flags", flags).str();
    });
    if (!colourSpace || colourSpace->lcsSignature != LCS_SIGNATURE) {
        SetLastError(ERROR_INVALID_COLORSPACE);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_icmMutex);
    // The destination is required and the target optional. A null destination fails here too,
    // since no profile has handle 0. The lock is held from this check to the insertion, so no
    // profile can be closed in between.
    if (!Profiles().count(reinterpret_cast<uintptr_t>(destination)) ||
        (target && !Profiles().count(reinterpret_cast<uintptr_t>(target)))) {
        SetLastError(ERROR_INVALID_PROFILE);
        return nullptr;
    }
    if (plat::eng::ShouldFail("CreateColorTransformW")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const uintptr_t h = g_nextIcm;
    g_nextIcm += 4;
    Transforms()[h] = reinterpret_cast<uintptr_t>(destination);
    return reinterpret_cast<HTRANSFORM>(h);
} PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI DeleteColorTransform(HTRANSFORM transform) try {
    LogCall("DeleteColorTransform", "");
    std::lock_guard<std::mutex> lock(g_icmMutex);
    if (!Transforms().erase(reinterpret_cast<uintptr_t>(transform))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
} PLAT_GUARD(FALSE)
