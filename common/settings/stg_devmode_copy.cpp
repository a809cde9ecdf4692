// Copies of one DEVMODE into another of possibly other sizes, the dmSpecVersion
// that a DEVMODE's public size implies, and the comparison of private layout
// versions.
#include <algorithm>

#include "common/settings/settings_internal.h"

namespace {

constexpr WORD kSpec320 = 0x320;
constexpr WORD kSpec400 = 0x400;
constexpr WORD kSpec401 = 0x401;

// The public size that a dmSpecVersion defines; never more than the
// current public size, so no copy reads beyond the DEVMODEW it knows.
DWORD PublicLimit(WORD specVersion) {
    switch (specVersion) {
        case kSpec320:
            return 188;
        case kSpec400:
            return 212;
        default:
            return DmGetPublicSize();
    }
}

// Copies the public part over the target: the first min(target dmSize, the source's
// readable public bytes) bytes. The target keeps its dmDriverVersion, dmSize and
// dmDriverExtra; its dmSpecVersion becomes targetSpec. Answers the bytes copied.
DWORD CopyPublic(const stg::DevmodeReader& source, BYTE* target, WORD targetSpec) {
    const WORD driverVersion = stg::Get16(target + 66);
    const WORD size = stg::Get16(target + 68);
    const WORD extra = stg::Get16(target + 70);
    DWORD n = std::min<DWORD>({size, source.PublicSize(), PublicLimit(DmGetSpecVersion(source.Data()))});
    std::memmove(target, source.Data(), n);
    stg::Put16(target + 64, targetSpec);
    stg::Put16(target + 66, driverVersion);
    stg::Put16(target + 68, size);
    stg::Put16(target + 70, extra);
    return n;
}

// Copies the private part: min(both dmDriverExtra) bytes from behind the source's
// dmSize to behind the target's. A private part of the full current size gets the
// block offsets of this layout. Answers the bytes copied.
DWORD CopyPrivate(const stg::DevmodeReader& source, BYTE* target) {
    DWORD n = std::min<DWORD>(stg::Get16(target + 70), source.PrivateSize());
    std::memmove(target + stg::Get16(target + 68), source.Data() + source.PublicSize(), n);
    if (n == DmGetPrivateSize()) DmWriteBlockOffsets(target);
    return n;
}

}  // namespace

WORD DmGetSpecVersion(const void* devmode) {
    if (!devmode) return 0;
    const BYTE* dm = static_cast<const BYTE*>(devmode);
    switch (stg::Get16(dm + 68)) {
        case 188:
            return kSpec320;
        case 212:
            return kSpec400;
        case 220:
            return kSpec401;
        default:
            return stg::Get16(dm + 64);
    }
}

// Only a DEVMODE of the current public size or of version 0x320 (of any size) is
// taken; no signature or model test is made on the private part.
int DmCopyDevmode(const void* source, void* target, DWORD sourceBytes) {
    if (!source || !target) return -1;
    stg::DevmodeReader reader(source, sourceBytes);
    if (!reader.Valid()) return -1;
    BYTE* out = static_cast<BYTE*>(target);
    const WORD targetSpec = DmGetSpecVersion(out);
    const WORD sourceSpec = DmGetSpecVersion(source);
    if (targetSpec == 0 || sourceSpec == 0) return -1;
    if (reader.PublicSize() != DmGetPublicSize() && sourceSpec != kSpec320) return -1;
    DWORD copied = CopyPublic(reader, out, targetSpec);
    return int(copied + CopyPrivate(reader, out));
}

// The public size is not tested here. A private part that is not of the current size
// or comes from another driver version is refused after the public part was copied:
// the target keeps its own private part.
int DmCopyDevmodeStrict(const void* source, void* target, DWORD sourceBytes) {
    if (!source || !target) return -1;
    stg::DevmodeReader reader(source, sourceBytes);
    if (!reader.Valid()) return -1;
    if (DmGetSpecVersion(source) == kSpec320) return DmCopyDevmode(source, target, sourceBytes);
    BYTE* out = static_cast<BYTE*>(target);
    DWORD copied = CopyPublic(reader, out, DmGetSpecVersion(out));
    if (reader.PrivateSize() != DmGetPrivateSize() || reader.DriverVersion() != stg::Get16(out + 66)) return -1;
    return int(copied + CopyPrivate(reader, out));
}

// Versions are major * 100 + minor; only an older minor of the same major (3 or
// above) converts.
int DmCompareVersions(DWORD stored, DWORD current) {
    const DWORD storedMajor = stored / 100, currentMajor = current / 100;
    if (storedMajor < 3 && currentMajor < 3) return 2;
    if (storedMajor == currentMajor) return (stored % 100) < (current % 100) ? 1 : 0;
    if (storedMajor > currentMajor) return 0;
    return 2;
}

// The layout version is read only inside the DEVMODE's own sizes; one it does not
// hold reads as 0, which no layout converts from.
int DmCheckPrivateVersion(const void* devmode) {
    if (!devmode) return -1;
    DWORD stored = 0;
    stg::DevmodeReader(devmode).Word32(DM_OFF_LAYOUT_VERSION, &stored);
    return DmCompareVersions(stored, stg::ModelLayoutVersion(nullptr));
}
