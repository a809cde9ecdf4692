// Conversion of printer-management records into the extended record. The records
// are the caller's: a null or all-ones pointer and an all-ones u32 mean "not
// reported", and an item pointer of that kind inside a list is passed over.
#include <cstdint>
#include <cstring>

#include "statusdata/nol_internal.h"

namespace nol {

namespace {

constexpr DWORD kCheckMask = 0xFF;

bool Present(const void* p) { return p && reinterpret_cast<uintptr_t>(p) != UINTPTR_MAX; }
bool Present(DWORD value) { return value != NOL_PM_ABSENT; }
bool Present(LONG value) { return value != -1; }

// A text of an item, or null when it is not reported.
const char* TextOf(const char* text) { return Present(text) ? text : nullptr; }

// The list when it and its item array are reported, else null.
const PMList* Reported(const PMList* list) {
    if (!Present(list) || !Present(list->count) || !Present(list->items)) return nullptr;
    return list;
}

// Runs fn on every reported item of a reported list, in order, until fn answers
// an error. Nodes are made one item at a time: the count bounds the walk and
// nothing more, so a count out of reason costs no memory up front.
template <class Item, class Fn>
DWORD EachItem(const PMList* list, Fn fn) {
    for (DWORD i = 0; i < list->count; ++i) {
        const void* item = list->items[i];
        if (!Present(item)) continue;
        if (DWORD error = fn(*static_cast<const Item*>(item))) return error;
    }
    return 0;
}

// The status word, or false when the record does not report one.
bool StatusWord(const PMInfo* pm, DWORD* word) {
    if (!Present(pm->pStatusWord)) return false;
    *word = *pm->pStatusWord;
    return Present(*word);
}

bool HasEngineStatus(const PrnInfoEx* record, DWORD code) {
    for (const InfoNode* node = record->pEngineStatus; node; node = node->next)
        if (node->size >= kEngineStatusNodeSize && reinterpret_cast<const EngineStatusNode*>(node)->code == code)
            return true;
    return false;
}

// Statuses a status word implies are added once: a monitor polls the same
// record again and again without rebuilding the list. 8 when it cannot be stored.
DWORD AddStatusOnce(PrnInfoEx* record, DWORD code) {
    if (HasEngineStatus(record, code) || AddEngineStatus(record, code)) return 0;
    return ERROR_NOT_ENOUGH_MEMORY;
}

DWORD AddDeviceInfoOnce(PrnInfoEx* record, WORD code) {
    if (HasDeviceInfo(record, code) || AddDeviceInfo(record, code)) return 0;
    return ERROR_NOT_ENOUGH_MEMORY;
}

// 0 when the text was stored, else 8.
DWORD Stored(int setTextResult) { return setTextResult ? 0 : ERROR_NOT_ENOUGH_MEMORY; }

// ---- Conversion tables ----

struct PaperRow {
    WORD width;
    WORD height;
    WORD code;
};
const PaperRow kPaperSizes[] = {
    {420, 297, 5},  {297, 210, 9},  {210, 297, 8},  {210, 148, 13}, {148, 210, 12}, {148, 105, 17},
    {364, 257, 7},  {257, 182, 11}, {182, 257, 10}, {182, 128, 15}, {148, 100, 34}, {431, 279, 58},
    {355, 215, 21}, {279, 215, 23}, {215, 279, 22}, {215, 139, 27}, {139, 215, 26}, {266, 184, 25},
    {184, 266, 24}, {330, 203, 60}, {330, 215, 62}, {330, 209, 28}, {104, 241, 79}, {98, 190, 80},
    {162, 229, 81}, {114, 162, 82}, {220, 110, 32}, {390, 267, 64}, {267, 195, 66}, {195, 267, 65},
};
constexpr WORD kPaperCustom = 2;
constexpr WORD kPaperNotReported = 41;
constexpr long long kPaperTolerance = 2;  // mm, each side

bool Near(DWORD reported, WORD size) {
    long long d = static_cast<long long>(reported) - size;
    return d >= -kPaperTolerance && d <= kPaperTolerance;
}

struct CodeRow {
    DWORD from;
    WORD to;
};
const CodeRow kMediaCodes[] = {
    {1, 1},    {2, 2},    {4, 5},     {8, 9},     {16, 10},   {32, 11},   {64, 12},
    {128, 13}, {256, 14}, {512, 15}, {2048, 3}, {4096, 6}, {8192, 18}, {16384, 19},
};

const NameRow kEmulationNames[] = {
    {"Tarnel", 1}, {"VDLX", 15}, {"Adobe PostScript 3", 2}, {"PCL5c", 18}, {"TN-GL/2", 12}, {nullptr, 0},
};

constexpr WORD kEmulationPostScript = 2;
constexpr DWORD kPrinterMainEmulation = 1;

// Engine statuses a status word adds.
constexpr DWORD kStatusNoResponse = DWORD(-254);
constexpr DWORD kStatusReady = 10001;
constexpr DWORD kStatusWarmingUp = 10003;
constexpr DWORD kStatusPrinting = 10023;
constexpr DWORD kStatusScannerBusy = 410023;
constexpr DWORD kStatusFaxBusy = 610023;
constexpr DWORD kStatusCopierBusy = 510023;

constexpr WORD kDeviceInfoDuplexFeed = 1;
constexpr WORD kDeviceInfoManaged = 16;
constexpr WORD kDeviceInfoDuplexUnit = 135;

constexpr DWORD Bit(int n) { return 1u << n; }

// The size code of a paper reported by its dimensions: the first row within the
// tolerance on both sides, else custom.
WORD PaperSizeFromDimensions(DWORD width, DWORD height) {
    for (const PaperRow& row : kPaperSizes)
        if (Near(width, row.width) && Near(height, row.height)) return row.code;
    return kPaperCustom;
}

// The level in per cent of a tray's level flags (all ones: not reported, full).
WORD PaperLevelFromFlags(DWORD flags) {
    if (!Present(flags)) return 100;
    if (flags & (Bit(1) | Bit(4))) return 0;
    if (flags & Bit(8)) return 10;
    if (flags & Bit(9)) return 25;
    if (flags & Bit(10)) return 50;
    if (flags & Bit(11)) return 75;
    return 100;
}

// The media code of a management media code; 0 for one not in the table.
WORD MediaFromCode(LONG code) {
    for (const CodeRow& row : kMediaCodes)
        if (DWORD(code) == row.from) return row.to;
    return 0;
}

// The identity of the device: 8 when a text cannot be stored, so that a monitor
// never takes a record with a name missing for the device's own.
DWORD ConvertGeneral(const PMGeneralItem& item, PrnInfoEx* record) {
    if (const char* model = TextOf(item.modelName)) {
        bool stored = SetText(record, Text::ModelName, model);
        record->modelIndex = stored ? BYTE(LookUpName(record->pModelName, kModelNames)) : 255;
        if (!stored) return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (const char* version = TextOf(item.sysVersion))
        if (DWORD error = Stored(SetText(record, Text::SysVersion, version))) return error;
    if (Present(item.memorySize)) record->memorySize = item.memorySize >> 10;
    if (const char* maker = TextOf(item.makerName))
        if (DWORD error = Stored(SetText(record, Text::MakerName, maker))) return error;
    ClearText(record, Text::Description);
    return 0;
}

// Appends the trays of a list (the caller clears the tray list).
DWORD ConvertTrays(const PMList* list, PrnInfoEx* record) {
    DWORD error = EachItem<PMTrayItem>(list, [&](const PMTrayItem& item) -> DWORD {
        auto* node = reinterpret_cast<TrayNode*>(NewNode(kTrayNodeSize));
        if (!node) return ERROR_NOT_ENOUGH_MEMORY;
        const DeviceNameRow* tray = FindTrayName(NameKind::InputTray, TextOf(item.name));
        node->id = tray ? tray->value : 0;
        if (!Present(item.paperWidth) || !Present(item.paperHeight))
            node->paperSize = kPaperNotReported;
        else if (Present(item.trayFlags) && (item.trayFlags & Bit(8)))
            node->paperSize = kPaperCustom;
        else
            node->paperSize = PaperSizeFromDimensions(item.paperWidth, item.paperHeight);
        node->paperLevel = PaperLevelFromFlags(item.levelFlags);
        if (Present(item.mediaCode))
            node->media = MediaFromCode(item.mediaCode);
        else if (const char* media = TextOf(item.mediaName))
            node->media = WORD(LookUpName(media, kMediaNames));
        // Unreported flags would read as every flag set.
        node->flags = Present(item.trayFlags) ? item.trayFlags : 0;
        AddNode(record, List::TrayInfo, reinterpret_cast<InfoNode*>(node));
        return 0;
    });
    if (!error) record->trayWord = 0;
    return error;
}

DWORD ConvertOutBins(const PMList* list, PrnInfoEx* record) {
    ClearList(record, List::OutBinInfo);
    DWORD error = EachItem<PMOutBinItem>(list, [&](const PMOutBinItem& item) -> DWORD {
        auto* node = reinterpret_cast<OutBinNode*>(NewNode(kOutBinNodeSize));
        if (!node) return ERROR_NOT_ENOUGH_MEMORY;
        const DeviceNameRow* bin = FindTrayName(NameKind::OutputTray, TextOf(item.name));
        node->id = bin ? bin->value : 255;
        node->state = Present(item.stateFlags) ? WORD((item.stateFlags & 1) * 2) : 0;
        AddNode(record, List::OutBinInfo, reinterpret_cast<InfoNode*>(node));
        return 0;
    });
    if (!error) record->outBinWord = 255;
    return error;
}

DWORD ConvertEmulations(const PMList* list, PrnInfoEx* record, DWORD mainEmulation) {
    ClearList(record, List::LoadedEmul);
    DWORD error = EachItem<PMEmulationItem>(list, [&](const PMEmulationItem& item) -> DWORD {
        const char* name = TextOf(item.name);
        const char* version = TextOf(item.version);
        WORD id = name ? WORD(LookUpName(name, kEmulationNames)) : 0;
        if (version && id == mainEmulation) {
            if (!SetText(record, Text::MainProgVersion, version)) return ERROR_NOT_ENOUGH_MEMORY;
        } else if (version && id == kEmulationPostScript) {
            if (!SetText(record, Text::KpsVersion, version)) return ERROR_NOT_ENOUGH_MEMORY;
        }
        auto* node = reinterpret_cast<LoadedEmulNode*>(NewNode(kLoadedEmulNodeSize));
        if (!node) return ERROR_NOT_ENOUGH_MEMORY;
        node->id = id;
        if (version) std::memcpy(node->version, version, strnlen(version, sizeof node->version - 1));
        AddNode(record, List::LoadedEmul, reinterpret_cast<InfoNode*>(node));
        return 0;
    });
    if (!error) record->emulationWord = 0;
    return error;
}

DWORD ConvertFonts(const PMList* list, PrnInfoEx* record) {
    ClearList(record, List::LoadedFont);
    return EachItem<PMFontItem>(list, [&](const PMFontItem& item) -> DWORD {
        InfoNode* node = NewNode(kLoadedFontNodeSize);
        if (!node) return ERROR_NOT_ENOUGH_MEMORY;
        const char* name = TextOf(item.name);
        node->id = name ? WORD(LookUpName(name, kFontNames)) : 0;
        AddNode(record, List::LoadedFont, node);
        return 0;
    });
}

DWORD ConvertEngineStatuses(const PMList* list, PrnInfoEx* record) {
    ClearList(record, List::EngineStatus);
    record->error = 0;
    return EachItem<PMEngineStatusItem>(list, [&](const PMEngineStatusItem& item) -> DWORD {
        auto* node = reinterpret_cast<EngineStatusNode*>(NewNode(kEngineStatusNodeSize));
        if (!node) return ERROR_NOT_ENOUGH_MEMORY;
        node->id = WORD(item.code);
        node->code = item.code;
        if (item.severity == 3 || item.severity == -1) record->error = 1;
        if (const char* text = TextOf(item.text))
            std::memcpy(node->text, text, strnlen(text, sizeof node->text - 1));
        AddNode(record, List::EngineStatus, reinterpret_cast<InfoNode*>(node));
        return 0;
    });
}

DWORD ConvertOptions(const PMList* list, PrnInfoEx* record) {
    ClearList(record, List::DeviceInfo);
    return EachItem<PMOptionItem>(list, [&](const PMOptionItem& item) -> DWORD {
        InfoNode* node = NewNode(kDeviceInfoNodeSize);
        if (!node) return ERROR_NOT_ENOUGH_MEMORY;
        const DeviceNameRow* option = Present(item.code) ? FindOption(DWORD(item.code)) : nullptr;
        node->id = option ? option->value : 0;
        AddNode(record, List::DeviceInfo, node);
        return 0;
    });
}

// A function that reports no status is ready: 8 when that cannot be stored.
DWORD ReadyWhenQuiet(PrnInfoEx* record) {
    if (record->pEngineStatus || AddEngineStatus(record, kStatusReady)) return 0;
    return ERROR_NOT_ENOUGH_MEMORY;
}

// Status word and lists of the printer.
DWORD ConvertPrinter(const PMInfo* pm, DWORD flags, bool detail, PrnInfoEx* record) {
    DWORD word = 0;
    bool hasWord = StatusWord(pm, &word);
    if ((flags & NOL_PM_PRINTER_STATE) && hasWord) {
        record->deviceState = BYTE(word & 1);
        record->notReady = (word & 1) ? 0 : 1;
        record->busy = (word & Bit(22)) ? 1 : 0;
        record->noResponse = (word & Bit(27)) ? 1 : 0;
    }
    DWORD error = 0;
    const PMList* list;
    if (!error && (flags & NOL_PM_PRINTER_EMULATIONS) && (list = Reported(pm->pEmulations)))
        error = ConvertEmulations(list, record, kPrinterMainEmulation);
    if (!error && (flags & NOL_PM_PRINTER_FONTS) && (list = Reported(pm->pFonts))) error = ConvertFonts(list, record);
    if (!error && (flags & NOL_PM_PRINTER_ENGINE) && (list = Reported(pm->pPrinterEngineStatus)))
        error = ConvertEngineStatuses(list, record);
    if (error) return error;

    if (hasWord) {
        if (!error && (word & Bit(27))) error = AddStatusOnce(record, kStatusNoResponse);
        if (!error && !detail && (word & Bit(7))) error = AddStatusOnce(record, kStatusWarmingUp);
        if (!error && !detail && (word & Bit(22))) error = AddStatusOnce(record, kStatusPrinting);
    }
    return error ? error : ReadyWhenQuiet(record);
}

// Status word and engine statuses of the scanner, fax or copier.
DWORD ConvertFunction(const PMInfo* pm, DWORD function, bool detail, PrnInfoEx* record) {
    if (const PMList* list = Reported(pm->pEngineStatus))
        if (DWORD error = ConvertEngineStatuses(list, record)) return error;

    DWORD word = 0;
    DWORD error = 0;
    if (StatusWord(pm, &word)) {
        // The statuses the word implies, in the order a monitor lists them.
        DWORD implied[3] = {};
        size_t n = 0;
        if (word & Bit(27)) implied[n++] = kStatusNoResponse;
        if (!detail) {
            if (function == NOL_FUNC_SCANNER && (word & (Bit(8) | Bit(21)))) implied[n++] = kStatusScannerBusy;
            if (function == NOL_FUNC_FAX && (word & (Bit(2) | Bit(21)))) implied[n++] = kStatusFaxBusy;
            if (function == NOL_FUNC_COPIER) {
                if (word & (Bit(2) | Bit(21))) implied[n++] = kStatusCopierBusy;
                if (word & Bit(3)) implied[n++] = kStatusWarmingUp;
            }
        }
        for (size_t i = 0; i < n && !error; ++i) error = AddStatusOnce(record, implied[i]);
    }
    return error ? error : ReadyWhenQuiet(record);
}

// Identity, trays, output bins and options of the whole device.
DWORD ConvertDevice(const PMInfo* pm, DWORD flags, PrnInfoEx* record) {
    DWORD error = 0;
    if ((flags & NOL_PM_DEVICE_GENERAL) && Present(pm->pGeneral)) error = ConvertGeneral(*pm->pGeneral, record);

    const PMList* list;
    if (flags & (NOL_PM_DEVICE_TRAYS | NOL_PM_DEVICE_TRAYS2)) ClearList(record, List::TrayInfo);
    if (!error && (flags & NOL_PM_DEVICE_TRAYS) && (list = Reported(pm->pTrays))) error = ConvertTrays(list, record);
    if (!error && (flags & NOL_PM_DEVICE_TRAYS2) && (list = Reported(pm->pSecondTrays)))
        error = ConvertTrays(list, record);
    if (!error && (flags & NOL_PM_DEVICE_OUTBINS) && (list = Reported(pm->pOutBins)))
        error = ConvertOutBins(list, record);
    if (!error && (flags & NOL_PM_DEVICE_OPTIONS) && (list = Reported(pm->pOptions)))
        error = ConvertOptions(list, record);

    // Even after a failure: the device is known to be managed, and a duplex feed
    // unit counts only together with its duplex unit.
    DWORD managed = AddDeviceInfoOnce(record, kDeviceInfoManaged);
    if (!error) error = managed;
    if (HasDeviceInfo(record, kDeviceInfoDuplexFeed) && !HasDeviceInfo(record, kDeviceInfoDuplexUnit)) {
        record->pDeviceInfo = RemoveNode(record->pDeviceInfo, FindNode(record->pDeviceInfo, kDeviceInfoDuplexFeed));
        --record->deviceInfoCount;
    }
    return error;
}

char CheckLetter(DWORD function) {
    switch (function) {
        case NOL_FUNC_PRINTER: return NOL_PM_CHECK_PRINTER;
        case NOL_FUNC_SCANNER: return NOL_PM_CHECK_SCANNER;
        case NOL_FUNC_FAX: return NOL_PM_CHECK_FAX;
        case NOL_FUNC_COPIER: return NOL_PM_CHECK_COPIER;
        case NOL_FUNC_DEVICE: return NOL_PM_CHECK_DEVICE;
    }
    return 0;
}

}  // namespace

DWORD ConvertManagementRecord(DWORD functionType, PMInfo* pm, DWORD checkLetter, DWORD flags, PrnInfoEx* record) {
    DWORD function = functionType & 0xFFFF;
    if (!IsFunctionType(functionType) || record->version < NOL_PRNINFOEX_VERSION) return ERROR_INVALID_PARAMETER;
    if ((checkLetter & kCheckMask) != DWORD(CheckLetter(function))) return ERROR_INVALID_PARAMETER;
    bool detail = (functionType & NOL_FUNC_DETAIL) != 0;

    if (function == NOL_FUNC_PRINTER) return ConvertPrinter(pm, flags, detail, record);
    if (function == NOL_FUNC_DEVICE) return ConvertDevice(pm, flags, record);
    return ConvertFunction(pm, function, detail, record);
}

}  // namespace nol
