// Accessors of the private DEVMODE fields: Put and Get work on the context's own
// DEVMODE, Write and Read on any DEVMODE given by address. Values travel as signed
// 32-bit numbers and are stored with the field's width. A null DEVMODE (or a context
// without a buffer) reads 0 and takes no write.
#include "common/settings/settings_internal.h"

namespace {

// Keeps the low 8 bits of v, so 300 is stored as 44 and -1 as 255. The offset counts from the
// start of the DEVMODE and is not compared with its size, so the caller must pass one that reaches
// that far.
void PutByte(void* dm, uint32_t offset, LONG v) {
    if (dm) static_cast<BYTE*>(dm)[offset] = BYTE(v);
}
// The byte is widened without a sign: a -1 written by PutByte reads back as 255. A result of 0
// does not tell a null DEVMODE from a stored 0.
LONG GetByte(const void* dm, uint32_t offset) { return dm ? static_cast<const BYTE*>(dm)[offset] : 0; }
// Only the low 16 bits survive: 0x12345 is stored as 0x2345.
void PutWord(void* dm, uint32_t offset, LONG v) {
    if (dm) stg::Put16(static_cast<BYTE*>(dm) + offset, uint32_t(v));
}
LONG GetWord(const void* dm, uint32_t offset) { return dm ? stg::Get16(static_cast<const BYTE*>(dm) + offset) : 0; }
void PutDword(void* dm, uint32_t offset, LONG v) {
    if (dm) stg::Put32(static_cast<BYTE*>(dm) + offset, uint32_t(v));
}
// A stored value with bit 31 set comes back negative; converting the result to DWORD restores the
// bit pattern.
LONG GetDword(const void* dm, uint32_t offset) {
    return dm ? LONG(stg::Get32(static_cast<const BYTE*>(dm) + offset)) : 0;
}

}  // namespace

// This and the next two readers turn the signed result back into a DWORD, so a value with the top
// bit set compares as a large number and not as a negative one.
DWORD DmReadModelTag(const void* dm) { return DWORD(GetDword(dm, DM_OFF_MODEL_TAG)); }
DWORD DmReadPrivateSizeField(const void* dm) { return DWORD(GetDword(dm, DM_OFF_PRIVATE_SIZE)); }
// Reads at the offset directly, unlike DmCheckPrivateVersion, which goes through a DevmodeReader
// bounded by the DEVMODE's own sizes. The private part must be known to be present before this is
// called.
DWORD DmReadLayoutVersion(const void* dm) { return DWORD(GetDword(dm, DM_OFF_LAYOUT_VERSION)); }


// The offset is written out in each accessor of a field, so moving a field means changing its Put,
// Get, Write and Read together. The context forms ask DmGetContextDevmode on each call and keep no
// pointer between calls.
void DmPutUserDefaultMode(SettingsContext* ctx, LONG v) { PutByte(DmGetContextDevmode(ctx), 1219, v); }
LONG DmGetUserDefaultMode(SettingsContext* ctx) { return GetByte(DmGetContextDevmode(ctx), 1219); }
void DmWriteUserDefaultMode(void* dm, LONG v) { PutByte(dm, 1219, v); }
LONG DmReadUserDefaultMode(const void* dm) { return GetByte(dm, 1219); }

void DmPutOsKind(SettingsContext* ctx, LONG v) { PutByte(DmGetContextDevmode(ctx), 1220, v); }
LONG DmGetOsKind(SettingsContext* ctx) { return GetByte(DmGetContextDevmode(ctx), 1220); }
void DmWriteOsKind(void* dm, LONG v) { PutByte(dm, 1220, v); }
LONG DmReadOsKind(const void* dm) { return GetByte(dm, 1220); }

// The context form exists for writing only; reading this byte from a context goes through
// DmReadFlag1221 with the context's DEVMODE.
void DmPutFlag1221(SettingsContext* ctx, LONG v) { PutByte(DmGetContextDevmode(ctx), 1221, v); }
void DmWriteFlag1221(void* dm, LONG v) { PutByte(dm, 1221, v); }
LONG DmReadFlag1221(const void* dm) { return GetByte(dm, 1221); }

void DmPutFlag1222(SettingsContext* ctx, LONG v) { PutByte(DmGetContextDevmode(ctx), 1222, v); }
void DmWriteFlag1222(void* dm, LONG v) { PutByte(dm, 1222, v); }
LONG DmReadFlag1222(const void* dm) { return GetByte(dm, 1222); }

void DmPutBidiActive(SettingsContext* ctx, LONG v) { PutByte(DmGetContextDevmode(ctx), 1223, v); }
void DmWriteBidiActive(void* dm, LONG v) { PutByte(dm, 1223, v); }
LONG DmReadBidiActive(const void* dm) { return GetByte(dm, 1223); }

void DmPutNoPermission(SettingsContext* ctx, LONG v) { PutByte(DmGetContextDevmode(ctx), 1224, v); }
void DmWriteNoPermission(void* dm, LONG v) { PutByte(dm, 1224, v); }
LONG DmReadNoPermission(const void* dm) { return GetByte(dm, 1224); }

void DmPutUiModeChange(SettingsContext* ctx, LONG v) { PutByte(DmGetContextDevmode(ctx), 1225, v); }
LONG DmReadUiModeChange(const void* dm) { return GetByte(dm, 1225); }

// A byte of its own at 1226, independent of the one DmPutBidiActive sets at 1223: writing one
// leaves the other as it was.
void DmPutBidiEnabled(SettingsContext* ctx, LONG v) { PutByte(DmGetContextDevmode(ctx), 1226, v); }

void DmPutServedPrinter(SettingsContext* ctx, LONG v) { PutByte(DmGetContextDevmode(ctx), 1227, v); }
LONG DmGetServedPrinter(SettingsContext* ctx) { return GetByte(DmGetContextDevmode(ctx), 1227); }
void DmWriteServedPrinter(void* dm, LONG v) { PutByte(dm, 1227, v); }
LONG DmReadServedPrinter(const void* dm) { return GetByte(dm, 1227); }

void DmPutLogCodeUse(SettingsContext* ctx, LONG v) { PutByte(DmGetContextDevmode(ctx), 1228, v); }

void DmPutDllUserCode(SettingsContext* ctx, LONG v) { PutByte(DmGetContextDevmode(ctx), 1229, v); }
LONG DmReadDllUserCode(const void* dm) { return GetByte(dm, 1229); }

void DmPutJobBinderInstalled(SettingsContext* ctx, LONG v) { PutByte(DmGetContextDevmode(ctx), 1230, v); }

// Offset 1218 directly precedes the user default mode byte at 1219, so a store wider than one byte
// here would overwrite that field.
void DmPutPreviewInstalled(SettingsContext* ctx, LONG v) { PutByte(DmGetContextDevmode(ctx), 1218, v); }

void DmPutFlag1231(SettingsContext* ctx, LONG v) { PutByte(DmGetContextDevmode(ctx), 1231, v); }
void DmWriteFlag1231(void* dm, LONG v) { PutByte(dm, 1231, v); }
LONG DmReadFlag1231(const void* dm) { return GetByte(dm, 1231); }

// Separate from the byte at 1229 that DmPutDllUserCode writes; neither call updates the other.
void DmPutDllUserCode2(SettingsContext* ctx, LONG v) { PutByte(DmGetContextDevmode(ctx), 1232, v); }

void DmPutTerminalServer(SettingsContext* ctx, LONG v) { PutByte(DmGetContextDevmode(ctx), 1233, v); }
LONG DmGetTerminalServer(SettingsContext* ctx) { return GetByte(DmGetContextDevmode(ctx), 1233); }
void DmWriteTerminalServer(void* dm, LONG v) { PutByte(dm, 1233, v); }
LONG DmReadTerminalServer(const void* dm) { return GetByte(dm, 1233); }

void DmPutAdministrator(SettingsContext* ctx, LONG v) { PutByte(DmGetContextDevmode(ctx), 1234, v); }
LONG DmGetAdministrator(SettingsContext* ctx) { return GetByte(DmGetContextDevmode(ctx), 1234); }
void DmWriteAdministrator(void* dm, LONG v) { PutByte(dm, 1234, v); }
LONG DmReadAdministrator(const void* dm) { return GetByte(dm, 1234); }

void DmPutBidiFunc(SettingsContext* ctx, LONG v) { PutByte(DmGetContextDevmode(ctx), 1235, v); }
LONG DmGetBidiFunc(SettingsContext* ctx) { return GetByte(DmGetContextDevmode(ctx), 1235); }
void DmWriteBidiFunc(void* dm, LONG v) { PutByte(dm, 1235, v); }
LONG DmReadBidiFunc(const void* dm) { return GetByte(dm, 1235); }

// Stored in full 32 bits, so a set of bits passes through unchanged even when bit 31 makes the
// LONG negative.
void DmWriteFrontFunc(void* dm, LONG v) { PutDword(dm, DM_OFF_FRONT_FUNC, v); }
LONG DmReadFrontFunc(const void* dm) { return GetDword(dm, DM_OFF_FRONT_FUNC); }
// This field is a word: bits 16 to 31 of v are dropped without notice, unlike the 32-bit fields
// written before and after it.
void DmWriteQualityFuncBits(void* dm, LONG v) { PutWord(dm, DM_OFF_QUALITY_FUNC, v); }
LONG DmReadQualityFuncBits(const void* dm) { return GetWord(dm, DM_OFF_QUALITY_FUNC); }
void DmWriteHidden2FuncBits(void* dm, LONG v) { PutDword(dm, DM_OFF_HIDDEN2_FUNC, v); }
LONG DmReadHidden2FuncBits(const void* dm) { return GetDword(dm, DM_OFF_HIDDEN2_FUNC); }

// The two notice bits of the word at 1020; the other bits are kept.
void DmWriteJobCompleteNotify(void* dm, LONG v) {
    // The word is read first so that its other 31 bits can be written back. With a null DEVMODE
    // the read gives 0 and the write does nothing.
    LONG word = GetDword(dm, DM_OFF_SUPPORT_FUNC2);
    // v is masked and not tested for nonzero, so only its bit 0 counts: with the word at 6, v = 1
    // gives 7, while v = 2 leaves 6.
    PutDword(dm, DM_OFF_SUPPORT_FUNC2, LONG((DWORD(word) & ~1u) | (DWORD(v) & 1u)));
}
void DmWriteJobErrorNotify(void* dm, LONG v) {
    LONG word = GetDword(dm, DM_OFF_SUPPORT_FUNC2);
    // The value must arrive already in position as 2: with the word at 5, v = 2 gives 7, but v = 1
    // leaves bit 1 clear and the word at 5.
    PutDword(dm, DM_OFF_SUPPORT_FUNC2, LONG((DWORD(word) & ~2u) | (DWORD(v) & 2u)));
}
// Answers the whole word, so a caller has to mask bit 0 for the job-complete notice and bit 1 for
// the job-error notice.
LONG DmReadSupportFunc2Bits(const void* dm) { return GetDword(dm, DM_OFF_SUPPORT_FUNC2); }

void DmWriteLockPrnMethod(void* dm, LONG v) { PutByte(dm, DM_OFF_LOCK_PRN_METHOD, v); }
LONG DmReadLockPrnMethod(const void* dm) { return GetByte(dm, DM_OFF_LOCK_PRN_METHOD); }
LONG DmReadMachineId(const void* dm) { return GetByte(dm, DM_OFF_MACHINE_ID); }
LONG DmReadDriverType(const void* dm) { return GetByte(dm, DM_OFF_DRIVER_TYPE); }
