// The settings buffer: sizes, block addresses, the private DEVMODE header and the
// tests that tell whether a private part belongs to this driver.
#include "common/settings/settings_internal.h"

// The 64-bit driver never runs on Windows 9x: the sizes are those of the NT layout,
// which every fixed offset of the private part assumes.
DWORD DmGetPublicSize(void) { return STG_PUBLIC_DEVMODE_SIZE; }
DWORD DmGetPrivateSize(void) { return STG_PRIVATE_DEVMODE_SIZE; }
DWORD DmGetDevmodeSize(void) { return STG_DEVMODE_SIZE; }
DWORD StgGetPrinterBlockSize(void) { return STG_PRINTER_BLOCK_SIZE; }
DWORD StgGetExtendedBlockSize(void) { return STG_EXTENDED_BLOCK_SIZE; }
DWORD StgGetDriverDevmodeSize(void) { return STG_SETTINGS_BUFFER_SIZE; }

BYTE* DmGetContextDevmode(SettingsContext* ctx) {
    return (ctx && ctx->buffer) ? ctx->buffer->bytes : nullptr;
}

BYTE* DmGetPrivateDevmode(SettingsContext* ctx) {
    BYTE* dm = DmGetContextDevmode(ctx);
    return dm ? dm + STG_PUBLIC_DEVMODE_SIZE : nullptr;
}

BYTE* DmGetPrivateBytes(SettingsContext* ctx) { return DmGetPrivateDevmode(ctx); }

namespace {

// A block of the context's buffer through the offset its header holds; null when
// the stored offset would put the block outside the buffer.
BYTE* BlockAt(SettingsContext* ctx, uint32_t headerOffset, uint32_t blockSize) {
    BYTE* dm = DmGetContextDevmode(ctx);
    if (!dm) return nullptr;
    uint32_t base = stg::Get16(dm + headerOffset);
    if (base + blockSize > STG_SETTINGS_BUFFER_SIZE) return nullptr;
    return dm + base;
}

}  // namespace

BYTE* StgGetPrinterBlock(SettingsContext* ctx) { return BlockAt(ctx, DM_OFF_BLOCK2, STG_PRINTER_BLOCK_SIZE); }

BYTE* StgGetExtendedBlock(SettingsContext* ctx) { return BlockAt(ctx, DM_OFF_BLOCK3, STG_EXTENDED_BLOCK_SIZE); }

void DmWriteBlockOffsets(void* devmode) {
    if (!devmode) return;
    BYTE* dm = static_cast<BYTE*>(devmode);
    stg::Put16(dm + DM_OFF_BLOCK1, 0);
    stg::Put16(dm + DM_OFF_BLOCK2, DmGetDevmodeSize());
    stg::Put16(dm + DM_OFF_BLOCK3, DmGetDevmodeSize() + STG_PRINTER_BLOCK_SIZE);
}

void DmWritePrivateHeader(void* devmode, SettingsContext* ctx) {
    if (!devmode) return;
    const ModelRecord* record = ctx ? ctx->modelRecord : nullptr;
    BYTE* dm = static_cast<BYTE*>(devmode);
    std::memcpy(dm + DM_OFF_SIGNATURE, "VDLX", 4);
    stg::Put32(dm + DM_OFF_JOB_BINDER, 0);
    stg::Put32(dm + DM_OFF_MODEL_TAG, stg::ModelFamilyTag(record));
    stg::Put32(dm + DM_OFF_PRIVATE_SIZE, DmGetPrivateSize());
    stg::Put32(dm + DM_OFF_LAYOUT_VERSION, stg::ModelLayoutVersion(record));
    DmWriteBlockOffsets(dm);
}

namespace {

using CallerDevmode = stg::DevmodeReader;

// The model test of the private-part checks, against the template's record.
bool SameModel(const CallerDevmode& dm) {
    BYTE machine = 0;
    if (!dm.Byte(DM_OFF_MACHINE_ID, &machine) || machine != BYTE(stg::ModelCode(nullptr))) return false;
    BYTE driverType = 0;
    switch (stg::ModelVariant(nullptr)) {
        case 0:
            return dm.Byte(DM_OFF_DRIVER_TYPE, &driverType) && driverType == 0;
        case 1:
            return dm.Byte(DM_OFF_DRIVER_TYPE, &driverType) && driverType == 1;
        default:
            return true;
    }
}

bool SameTag(const CallerDevmode& dm) { return dm.Word32Is(DM_OFF_MODEL_TAG, stg::ModelFamilyTag(nullptr)); }
bool SameSize(const CallerDevmode& dm) { return dm.Word32Is(DM_OFF_PRIVATE_SIZE, DmGetPrivateSize()); }

}  // namespace

// The private-part tests read fixed offsets from the start of the DEVMODE, and only
// those that lie inside its dmSize and dmDriverExtra.
BOOL DmIsPrivateCurrent(const void* devmode, DWORD) {
    if (!devmode) return FALSE;
    CallerDevmode dm(devmode);
    return SameTag(dm) && SameSize(dm) && dm.Word32Is(DM_OFF_LAYOUT_VERSION, stg::ModelLayoutVersion(nullptr)) &&
           SameModel(dm);
}

BOOL DmIsPrivateSameModel(const void* devmode, DWORD) {
    if (!devmode) return FALSE;
    CallerDevmode dm(devmode);
    return SameTag(dm) && SameModel(dm);
}

BOOL DmIsPrivateSameSize(const void* devmode, DWORD) {
    if (!devmode) return FALSE;
    CallerDevmode dm(devmode);
    return SameTag(dm) && SameSize(dm) && SameModel(dm);
}
