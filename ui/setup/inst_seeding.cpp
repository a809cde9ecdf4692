// The printer's settings INI seeded from the model INI of the driver folder (user
// paper sizes, stamps, bidirectional switches, the printer information and the
// default file's paper sizes), and the user paper-size and stamp lists rebuilt from
// the model INI when an entry lacks a value it needs.
#include "common/persist/persist.h"
#include "data/item_ids.h"
#include "ui/setup/inst_batch_keys.h"
#include "ui/setup/inst_folders.h"
#include "ui/setup/inst_install.h"

namespace {

constexpr DWORD kValueCch = 1025;
constexpr DWORD kSectionCch = 64;
constexpr int32_t kSeeded = 0;
constexpr int32_t kCurrent = 1;
constexpr DWORD kFreeSizeSlots = PRS_FREE_SIZE_COUNT;
constexpr DWORD kMaxListed = 65534;
constexpr LPCWSTR kMissing = u"\x01";

// The five keys of a user paper size: name, width, length, tray, orientation.
constexpr WORD kFreeSizeItems[] = {QDV_wdmFreeSizeName, QDV_wdmFreeSizeWidth, QDV_wdmFreeSizeLength,
                                   QDV_wdmFreeSizeTray, QDV_wdmFreeSizeOrient};
// The 27 keys of a stamp, in the order the stamp list keeps them.
constexpr WORD kStampItems[] = {117, 935, 936, 937, 938, 939, 940, 941, 942, 943, 944, 118, 945, 946,
                                947, 948, 949, 950, 951, 952, 929, 930, 931, 932, 933, 1081, 1098};
constexpr WORD kTextStampOnly[] = {929, 931};
constexpr WORD kImageStampOnly[] = {930, 932};
constexpr int kTextStamp = 1;
constexpr int kImageStamp = 2;
// The switches seeded behind the settings-file version, in the order they stand.
constexpr LPCWSTR kSwitchKeys[] = {u"bIsBIDISupportForVDLXModel", u"bIsBIDISupportForVDLXFont",
                                   u"bIsBIDISupportForVDLX"};

// Heap buffers of one seeding or repair: two paths and a value.
struct Buffers {
    WCHAR* block = static_cast<WCHAR*>(StgAllocZero((2 * CMN_PATH_CCH + kValueCch) * sizeof(WCHAR)));
    ~Buffers() {
        if (block) StgFree(block);
    }
    Buffers() = default;
    Buffers(const Buffers&) = delete;
    Buffers& operator=(const Buffers&) = delete;
    WCHAR* first() const { return block; }
    WCHAR* second() const { return block + CMN_PATH_CCH; }
    WCHAR* value() const { return block + 2 * CMN_PATH_CCH; }
};

LPCWSTR LanguageSection(SettingsContext* ctx) {
    LPCWSTR code = CmnGetUiLanguageCode(ctx);
    return code && code[0] ? code : nullptr;
}

int ReadCount(LPCWSTR file, LPCWSTR section, LPCWSTR key) {
    int n = int(CmnIniGetInt(section, key, 0, file));
    if (n < 0) return 0;
    return n > int(kMaxListed) ? int(kMaxListed) : n;
}

void WriteCount(LPCWSTR file, LPCWSTR section, LPCWSTR key, int n) {
    WCHAR number[16];
    wsprintfW(number, u"%d", n);
    CmnIniWriteString(section, key, number, file);
}

// One key copied as it reads (a missing key as the empty text).
void CopyKey(LPCWSTR from, LPCWSTR to, LPCWSTR section, LPCWSTR key, LPWSTR value) {
    CmnIniGetString(section, key, u"", value, kValueCch, from);
    CmnIniWriteString(section, key, value, to);
}

// A seeded section: its "QstVersion" when the model has one, then every item key.
template <size_t N>
void CopyListSection(LPCWSTR from, LPCWSTR to, LPCWSTR section, const WORD (&items)[N], LPWSTR value,
                     SettingsContext* ctx) {
    CmnIniGetString(section, u"QstVersion", u"", value, kValueCch, from);
    if (value[0]) CmnIniWriteString(section, u"QstVersion", value, to);
    for (WORD id : items) {
        LPCWSTR key = StgGetItemKeyName(ctx, id);
        if (key) CopyKey(from, to, section, key, value);
    }
}

void BroadcastSeeding(SettingsContext* ctx, LPCWSTR modelIni, LPCWSTR settingsIni, int32_t state) {
    ExtNewIniEvent event{modelIni, settingsIni, state};
    StgBroadcastEvent(ctx, EXT_EVENT_SETTINGS_INI_SEEDED, &event);
}

int ParseNumber(LPCWSTR text) {
    int n = 0;
    for (; *text >= u'0' && *text <= u'9' && n < 100000; ++text) n = n * 10 + int(*text - u'0');
    return n;
}

// An item of a section reads empty (or is missing).
bool ReadsEmpty(LPCWSTR file, LPCWSTR section, WORD id, LPWSTR value, SettingsContext* ctx) {
    LPCWSTR key = StgGetItemKeyName(ctx, id);
    if (!key) return false;
    CmnIniGetString(section, key, u"", value, kValueCch, file);
    return value[0] == 0;
}

template <size_t N>
bool Contains(const WORD (&items)[N], WORD id) {
    for (WORD item : items)
        if (item == id) return true;
    return false;
}

// One section of another file loaded with the class of the flags: the file is read
// under the section's name in place of the printer's.
void LoadSectionOf(SettingsContext* ctx, LPCWSTR file, LPCWSTR section, DWORD flags) {
    LPWSTR name = CmnGetPrinterName(ctx);
    if (!name) return;
    WCHAR saved[STG_PRINTER_NAME_CCH];
    lstrcpynW(saved, name, STG_PRINTER_NAME_CCH);
    lstrcpynW(name, section, STG_PRINTER_NAME_CCH);
    PrsLoadSettingsIni(ctx->printer, file, flags, ctx);
    lstrcpynW(name, saved, STG_PRINTER_NAME_CCH);
}

// Some user paper size of the settings INI lacks its width, length, tray or
// orientation (the name may be empty).
bool FreeSizesIncomplete(LPCWSTR settingsIni, LPWSTR value, SettingsContext* ctx) {
    WCHAR section[kSectionCch];
    for (DWORD n = 0; n < kFreeSizeSlots; ++n) {
        PrsFormatFreeSizeSection(section, n, ctx);
        for (WORD id : kFreeSizeItems) {
            if (id != QDV_wdmFreeSizeName && ReadsEmpty(settingsIni, section, id, value, ctx)) return true;
        }
    }
    return false;
}

// The stamp list is empty, or a stamp lacks a value: the text and its face only count
// for a text stamp, the picture and its name only for a picture stamp.
bool StampsIncomplete(LPCWSTR settingsIni, int count, LPWSTR value, SettingsContext* ctx) {
    if (count < 1) return true;
    WCHAR section[kSectionCch];
    for (int n = 0; n < count; ++n) {
        PrsFormatStampSection(section, DWORD(n), ctx);
        int kind = 0;
        for (WORD id : kStampItems) {
            bool empty = ReadsEmpty(settingsIni, section, id, value, ctx);
            if (id == QDV_qdmWmKind) kind = empty ? 0 : ParseNumber(value);
            if (Contains(kTextStampOnly, id) && kind != kTextStamp) continue;
            if (Contains(kImageStampOnly, id) && kind != kImageStamp) continue;
            if (empty) return true;
        }
    }
    return false;
}

}  // namespace

int InstApplyPrinterInformation(HANDLE printer, SettingsContext*, DWORD mode, SettingsContext* ctx) {
    return InstSeedFromModelIni(printer, mode, ctx);
}

int InstSeedFromModelIni(HANDLE printer, DWORD mode, SettingsContext* ctx) {
    if (!ctx) return 0;
    Buffers buffers;
    if (!buffers.block) return 0;
    LPWSTR modelIni = buffers.first();
    LPWSTR settingsIni = buffers.second();
    CmnBuildDriverPath(modelIni, CMN_PATH_CCH, StgGetModelIniName(ctx), printer ? printer : ctx->printer);
    CmnBuildSettingsPath(settingsIni, CMN_PATH_CCH, StgGetDriverIniName(ctx), ctx);
    if (!modelIni[0] || !settingsIni[0]) return 1;
    if (mode == 1)
        InstCopySettingsVersion(settingsIni, modelIni, ctx);
    else
        InstSeedUserLists(settingsIni, modelIni, ctx);
    InstCopyPrinterInfoKey(modelIni, settingsIni);
    InstCopyDefaultFreeSizes(settingsIni, modelIni, ctx);
    return 1;
}

int InstSettingsVersionDiffers(LPCWSTR settingsIni, LPCWSTR, DWORD* missing, SettingsContext* ctx) {
    LPCWSTR section = LanguageSection(ctx);
    if (missing) *missing = 0;
    WCHAR value[32] = {};
    if (section && settingsIni) CmnIniGetString(section, u"QstVersion", u"", value, 32, settingsIni);
    if (!value[0]) {
        if (missing) *missing = 1;
        return 1;
    }
    DWORD version = DWORD(ParseNumber(value));
    DWORD own = ctx && ctx->modelRecord ? DWORD(ctx->modelRecord->settingsFileVersion) : 0;
    return PrsSameMajorVersion(version, own) ? 0 : 1;
}

int InstSeedUserLists(LPCWSTR settingsIni, LPCWSTR modelIni, SettingsContext* ctx) {
    LPCWSTR section = LanguageSection(ctx);
    if (!settingsIni || !modelIni || !section || !CmnGetPrinterName(ctx)) return 0;
    if (CmnFileExists(settingsIni) && !InstSettingsVersionDiffers(settingsIni, modelIni, nullptr, ctx)) {
        BroadcastSeeding(ctx, modelIni, settingsIni, kCurrent);
        return 1;
    }
    Buffers buffers;
    if (!buffers.block) return 0;
    LPWSTR value = buffers.value();
    WCHAR slot[kSectionCch];

    int sizes = ReadCount(modelIni, section, u"FreeSizeCount");
    WriteCount(settingsIni, section, u"FreeSizeCount", sizes);
    for (int n = 0; n < sizes; ++n) {
        PrsFormatFreeSizeSection(slot, DWORD(n), ctx);
        CopyListSection(modelIni, settingsIni, slot, kFreeSizeItems, value, ctx);
    }
    int stamps = ReadCount(modelIni, section, u"StampCount");
    WriteCount(settingsIni, section, u"StampCount", stamps);
    for (int n = 0; n < stamps; ++n) {
        PrsFormatStampSection(slot, DWORD(n), ctx);
        CopyListSection(modelIni, settingsIni, slot, kStampItems, value, ctx);
    }
    BroadcastSeeding(ctx, modelIni, settingsIni, kSeeded);
    // The version tells every later use that the INI is seeded, so it takes its value
    // only once every other key is in: a process ended before that leaves the INI to be
    // seeded again. The version's place in front of the switches is held with an empty
    // value (which reads as no version), and the keys go in with one rewrite of the file.
    {
        CmnIniKeyWrites keys(section, settingsIni);
        CmnIniWriteString(section, u"QstVersion", u"", settingsIni);
        for (LPCWSTR key : kSwitchKeys) CopyKey(modelIni, settingsIni, section, key, value);
        CopyKey(modelIni, settingsIni, section, u"QstVersion", value);
    }
    return 1;
}

int InstCopySettingsVersion(LPCWSTR settingsIni, LPCWSTR modelIni, SettingsContext* ctx) {
    LPCWSTR section = LanguageSection(ctx);
    if (!settingsIni || !modelIni || !section) return 0;
    WCHAR value[CMN_PATH_CCH];
    CmnIniGetString(section, u"QstVersion", u"", value, CMN_PATH_CCH, modelIni);
    return CmnIniWriteString(section, u"QstVersion", value, settingsIni) ? 1 : 0;
}

int InstCopyDefaultFreeSizes(LPCWSTR settingsIni, LPCWSTR modelIni, SettingsContext* ctx) {
    LPCWSTR section = LanguageSection(ctx);
    if (!settingsIni || !modelIni || !section) return 0;
    Buffers buffers;
    if (!buffers.block) return 0;
    LPWSTR defaultFile = buffers.first();
    LPWSTR value = buffers.value();
    if (!PrsReadIniString(modelIni, section, u"DefaultQst", defaultFile)) return 0;
    InstMakeDriverPath(defaultFile, CMN_PATH_CCH, ctx);
    if (!CmnFileExists(defaultFile)) return 0;

    WCHAR slot[kSectionCch];
    int sizes = ReadCount(modelIni, section, u"FreeSizeCount");
    for (int n = 0; n < sizes; ++n) {
        PrsFormatFreeSizeSection(slot, DWORD(n), ctx);
        for (WORD id : kFreeSizeItems) {
            LPCWSTR key = StgGetItemKeyName(ctx, id);
            if (!key) continue;
            CmnIniGetString(slot, key, kMissing, value, kValueCch, defaultFile);
            if (lstrcmpW(value, kMissing) != 0) CmnIniWriteString(slot, key, value, settingsIni);
        }
    }
    LPCWSTR marker = InstGetBatchInstallSectionName();
    InstIniWriteKeepTime(marker, u"BatchInstallDone", u"1", modelIni);
    return 1;
}

int InstRepairUserLists(SettingsContext* ctx) {
    LPCWSTR settingsIni = CmnGetSettingsIniPath(ctx);
    LPCWSTR modelIni = CmnGetModelIniPath(ctx);
    LPCWSTR section = LanguageSection(ctx);
    if (!ctx || !ctx->buffer || !settingsIni || !settingsIni[0] || !modelIni || !modelIni[0] || !section ||
        !CmnGetPrinterName(ctx))
        return 0;
    Buffers buffers;
    if (!buffers.block) return 0;
    LPWSTR value = buffers.value();
    WCHAR slot[kSectionCch];

    // User paper sizes: the model's ten, or none when the model does not have ten.
    if (FreeSizesIncomplete(settingsIni, value, ctx)) {
        int sizes = CmnIniGetInt(section, u"FreeSizeCount", 0, modelIni) == kFreeSizeSlots ? int(kFreeSizeSlots) : 0;
        StgPushHistory(ctx);
        WriteCount(settingsIni, section, u"FreeSizeCount", sizes);
        for (int n = 0; n < sizes; ++n) {
            PrsFormatFreeSizeSection(slot, DWORD(n), ctx);
            LoadSectionOf(ctx, modelIni, slot, PRS_USER_SIZE);
            PrsSaveFreeSize(ctx, n);
        }
        StgPopHistory(ctx, 1);
    }

    // Stamps: at least the model's count; stamps the model lacks take its first.
    int count = ReadCount(settingsIni, section, u"StampCount");
    if (StampsIncomplete(settingsIni, count, value, ctx)) {
        int model = ReadCount(modelIni, section, u"StampCount");
        StgPushHistory(ctx);
        if (count < model) {
            count = model;
            WriteCount(settingsIni, section, u"StampCount", model);
        }
        for (int n = 0; n < count; ++n) {
            PrsFormatStampSection(slot, DWORD(n < model ? n : 0), ctx);
            LoadSectionOf(ctx, modelIni, slot, PRS_STAMP);
            PrsSaveStamp(ctx, n);
        }
        StgPopHistory(ctx, 1);
    }
    return 1;
}
