// The extended record condensed into the flat 2,400-byte PrnInfo. The caller's
// counts are only bounds: every table is filled by walking the list itself.
#include <cstring>

#include "statusdata/nol_internal.h"

namespace nol {

namespace {

void CopyText(char* field, size_t size, const char* text) {
    if (!text) return;
    size_t n = strnlen(text, size - 1);
    std::memcpy(field, text, n);
    field[n] = '\0';
}

}  // namespace

DWORD ConvertToPrnInfo(const PrnInfoEx* record, PrnInfo* out, DWORD blockFlags) {
    if (record->version < NOL_PRNINFOEX_VERSION) return ERROR_INVALID_PARAMETER;
    std::memset(out, 0, sizeof *out);
    out->size = sizeof *out;

    if (blockFlags & NOL_BLOCK_STATE) {
        out->deviceState = record->deviceState;
        out->noResponse = record->noResponse;
        out->notReady = record->notReady;
        out->busy = record->busy;
    }
    if (blockFlags & NOL_BLOCK_IDENTITY) {
        CopyText(out->modelName, sizeof out->modelName, record->pModelName);
        CopyText(out->makerName, sizeof out->makerName, record->pMakerName);
        CopyText(out->description, sizeof out->description, record->pDescription);
        out->modelIndex = record->modelIndex;
    }
    if (blockFlags & NOL_BLOCK_SYSTEM) {
        CopyText(out->sysVersion, sizeof out->sysVersion, record->pSYSVersion);
        out->memorySize = record->memorySize;
    }
    if (blockFlags & NOL_BLOCK_TRAYS) {
        DWORD n = 0;
        for (const InfoNode* node = record->pTrayInfo; node && n < 64; node = node->next, ++n) {
            auto* tray = reinterpret_cast<const TrayNode*>(node);
            out->traySizes[n] = {tray->id, tray->paperSize};
            out->trayMedia[n] = {tray->id, tray->media};
            if (n < 16) out->trayLevels[n] = {tray->id, tray->paperLevel};
        }
        out->trayCount = n;
        out->trayLevelCount = n;
        out->trayWord = record->trayWord;
    }
    if (blockFlags & NOL_BLOCK_OUTBINS) {
        DWORD n = 0;
        for (const InfoNode* node = record->pOutBinInfo; node && n < 16; node = node->next, ++n) {
            auto* bin = reinterpret_cast<const OutBinNode*>(node);
            out->outBins[n] = {bin->id, bin->state};
        }
        out->outBinCount = n;
        out->outBinWord = record->outBinWord;
    }
    if (blockFlags & NOL_BLOCK_EMULATIONS) {
        DWORD n = 0;
        for (const InfoNode* node = record->pLoadedEmul; node && n < 32; node = node->next) out->emulationIds[n++] = node->id;
        out->emulationCount = n;
        out->emulationWord = record->emulationWord;
        CopyText(out->mainProgVersion, sizeof out->mainProgVersion, record->pMainProgVersion);
        CopyText(out->emul2Version, sizeof out->emul2Version, record->pKPSVersion);
    }
    if (blockFlags & NOL_BLOCK_FONTS) {
        DWORD n = 0;
        for (const InfoNode* node = record->pLoadedFont; node && n < 32; node = node->next) out->fontIds[n++] = node->id;
        out->fontCount = n;
    }
    if (blockFlags & NOL_BLOCK_ENGINE) {
        const InfoNode* first = record->pEngineStatus;
        if (record->engineStatusCount == 1 && first) {
            out->engineSummary = first->id;
            out->engineCount = 1;
        } else {
            DWORD n = 0;
            DWORD sum = 0;
            for (const InfoNode* node = first; node && n < 32; node = node->next) {
                DWORD code = reinterpret_cast<const EngineStatusNode*>(node)->code;
                out->engineCodes[n++] = code;
                sum += code;
            }
            out->engineCount = n;
            out->engineSummary = 107u | (sum & 0xFFFFu) << 16;
        }
        out->error = record->error;
    }
    if ((blockFlags & NOL_BLOCK_OPTIONS) && HasDeviceInfo(record, 1)) out->duplexOption = 1;

    out->duplexUnit = HasDeviceInfo(record, 1) ? 1 : 0;
    out->hardDisk = HasDeviceInfo(record, 3) ? 0x00010003u : 0;
    out->scanner = HasDeviceInfo(record, 203) ? 2 : 0;
    out->finisher = HasDeviceInfo(record, 33) ? 0x800 : 0;
    out->outputOptions = (HasDeviceInfo(record, 15) ? 2u : 0u) | (HasDeviceInfo(record, 31) ? 0x80u : 0u) |
                         (HasDeviceInfo(record, 204) ? 0x100u : 0u);
    out->punch = HasDeviceInfo(record, 12) || HasDeviceInfo(record, 132) || HasDeviceInfo(record, 133) ||
                         HasDeviceInfo(record, 134)
                     ? 2
                     : 0;
    return 0;
}

}  // namespace nol
