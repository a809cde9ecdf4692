// The batch install: the test whether an INI section holds batch-install keys, the
// markers, the two halves that apply a batch description of the system "VDLX.ini" and
// the model's default package that follows when there is none.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/persist/persist.h"
#include "data/item_ids.h"
#include "ui/setup/inst_batch.h"
#include "ui/setup/inst_batch_keys.h"
#include "ui/setup/inst_folders.h"
#include "ui/setup/inst_install.h"
#include "ui/setup/inst_printer_data.h"
#include "ui/setup/jc_session.h"
#include "ui/setup/ui_build.h"

namespace {

constexpr DWORD kPathChars = CMN_PATH_CCH;
constexpr DWORD kSectionChars = 261;
constexpr DWORD kValueChars = 261;
// Default text handed to the INI reads of the two key tests below. A key whose written value is a
// lone "*" therefore counts as missing too.
constexpr LPCWSTR kMissing = u"*";
constexpr DWORD kImportAdd = PRS_IMPORT_ADD;
constexpr DWORD kImportRefresh = 0x102;
constexpr DWORD kLoadInstall = 0x100;
// The printer-data marker of a set-up run to its end.
constexpr LPCWSTR kSetupDone = u"VDLXSetupDone";

// The preset and quality files a settings file lists, copied from the driver folder into
// the settings folder under their "qsr" names (an installation's import: retried once,
// marked done in the list).
void CopyListedFiles(LPCWSTR file, LPCWSTR language, SettingsContext* ctx) {
    // Both results are dropped, so a file that cannot be copied does not change what the callers
    // report.
    PrsImportPresetFiles(file, language, kImportRefresh, ctx, 0, nullptr);
    InstImportDefaultQualities(file, language, kImportRefresh, ctx);
}

// The key is read with the default "*": missing when that comes back.
bool KeyMissing(LPCWSTR iniPath, LPCWSTR section, LPCWSTR key) {
    WCHAR value[kValueChars];
    CmnIniGetString(section, key, kMissing, value, kValueChars, iniPath);
    // The comparison goes through a string view and so compares the characters; comparing the
    // array with the pointer would compare addresses and fail every time.
    return std::u16string_view(value) == kMissing;
}

// Unlike KeyMissing, this also takes "DefaultQst=" with nothing after it as missing. The choice
// between the two decides whether an empty value makes a section a batch description.
bool KeyMissingOrEmpty(LPCWSTR iniPath, LPCWSTR section, LPCWSTR key) {
    WCHAR value[kValueChars];
    CmnIniGetString(section, key, kMissing, value, kValueChars, iniPath);
    std::u16string_view text = value;
    return text == kMissing || text.empty();
}

// True when the path could be built, is not empty and names an existing file. The callers leave
// before touching settings otherwise. The array reference makes the compiler check that the buffer
// has the full path length.
bool SystemIniPath(WCHAR (&path)[kPathChars]) {
    return InstBuildSystemIniPath(path, kPathChars) && path[0] && CmnFileExists(path);
}

// The largest DWORD, 4294967295, takes ten digits and a terminator, so 16 characters are enough.
// Digits have the same codes in both character types, so the widening needs no conversion.
void DecimalText(DWORD value, WCHAR (&text)[16]) {
    char number[16];
    std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(value));
    for (size_t i = 0; i < 16; ++i) text[i] = WCHAR(number[i]);
}

// The section of the printer's language in place of the printer's name while the
// file's items are read (a settings file keeps them under the language code).
class SectionAsPrinter {
public:
    // Overwrites the context's printer name in place, so code that looks up its section by that
    // name reads the given section instead. Without a name nothing is changed and the destructor
    // has nothing to restore.
    SectionAsPrinter(SettingsContext* ctx, LPCWSTR section) : name_(CmnGetPrinterName(ctx)) {
        if (!name_) return;
        lstrcpynW(saved_, name_, STG_PRINTER_NAME_CCH);
        lstrcpynW(name_, section, STG_PRINTER_NAME_CCH);
    }
    // The name comes back on every way out of the scope. Pointers from CmnGetPrinterName taken
    // before the scope read the section during it and the printer's name again afterwards.
    ~SectionAsPrinter() {
        if (name_) lstrcpynW(name_, saved_, STG_PRINTER_NAME_CCH);
    }
    // A copy would write the saved name back a second time, possibly over a later scope's section.
    SectionAsPrinter(const SectionAsPrinter&) = delete;
    SectionAsPrinter& operator=(const SectionAsPrinter&) = delete;

private:
    LPWSTR name_;
    WCHAR saved_[STG_PRINTER_NAME_CCH] = {};
};

// One section of a file loaded with the class of the flags as the printer's.
void LoadSectionAs(SettingsContext* ctx, LPCWSTR file, LPCWSTR section, DWORD flags) {
    // The loader takes no section argument, so the swapped name has to last until the call
    // returns.
    SectionAsPrinter scope(ctx, section);
    PrsLoadSettingsIni(ctx->printer, file, flags, ctx);
}

// The texts and value codes a settings file must not take from the batch description.
struct KeptValues {
    WCHAR userId[kValueChars];
    WCHAR owner[kValueChars];
    WCHAR networkKey[kValueChars];
    WCHAR userName[kValueChars];
    uint64_t mode;
    uint64_t secureMode;
};

// The result is empty when the item does not exist or its declared length is 261 or more. A text
// that might not fit is skipped as a whole, not cut.
void ReadText(SettingsContext* ctx, WORD id, LPWSTR out) {
    out[0] = 0;
    ItemDescriptor* item = StgFindItem(ctx, id);
    if (item && STG_TYPE_LENGTH(item->typeWord) < kValueChars) StgReadItemText(ctx, item, out);
}

void WriteText(SettingsContext* ctx, WORD id, LPCWSTR text) {
    if (ItemDescriptor* item = StgFindItem(ctx, id)) StgWriteItemText(ctx, item, text);
}

// The driver's settings image kept whole, for putting back after a failed load.
class DevmodeCopy {
public:
    // The members are initialised in the order of their declaration, so size_ has to stay before
    // copy_, whose allocation uses it.
    explicit DevmodeCopy(SettingsContext* ctx)
        : ctx_(ctx), size_(StgGetDriverDevmodeSize()), copy_(static_cast<BYTE*>(StgAllocZero(size_))) {
        if (copy_ && ctx_->buffer) std::memcpy(copy_, ctx_->buffer, size_);
    }
    ~DevmodeCopy() { StgFree(copy_); }
    DevmodeCopy(const DevmodeCopy&) = delete;
    DevmodeCopy& operator=(const DevmodeCopy&) = delete;
    // False when the context has no settings image or the allocation failed. LoadBatchSettingsFile
    // then stops before it has changed anything.
    bool ok() const { return copy_ != nullptr && ctx_->buffer != nullptr; }
    // Replaces the whole image, so changes made to it since construction are lost, those of a
    // partly finished load included.
    void PutBack() {
        if (ok()) std::memcpy(ctx_->buffer, copy_, size_);
    }

private:
    SettingsContext* ctx_;
    DWORD size_;
    BYTE* copy_;
};

// Step 3 of the settings file: loaded with the batch description's own values kept.
// 1 when the file loaded.
int LoadBatchSettingsFile(LPCWSTR file, LPCWSTR language, DWORD flags, SettingsContext* ctx) {
    // The image is copied before the first load, since InstLoadSettingsFileItems already changes
    // settings before the package load shows whether the file is good.
    DevmodeCopy before(ctx);
    if (!before.ok()) return 0;
    const bool authentication = StgIsFeatureOn(ctx, STG_FEATURE_USER_AUTHENTICATION, 0) != FALSE;
    // The bits tell which authentication values the batch description set. They depend on
    // InstApplyBatchDefaults having run first, as it resets the record.
    const BYTE record = ctx->state->batchAuthRecord;
    KeptValues kept{};
    ReadText(ctx, QDV_qdmUserID, kept.userId);
    ReadText(ctx, QDV_qdmOwnerName, kept.owner);
    if (authentication) {
        kept.mode = StgGetValueCode(ctx, QDV_qdmPrnFuncAuthenticationMode, nullptr);
        kept.secureMode = StgGetValueCode(ctx, QDV_qdmPrnFuncAuthenticationSecureMode, nullptr);
        ReadText(ctx, QDV_wdmAuthenticationNetworkKey, kept.networkKey);
        ReadText(ctx, QDV_wdmAuthenticationUserName, kept.userName);
    }

    InstLoadSettingsFileItems(file, ctx);
    // These two texts have no bit in the record, so being non-empty is the sign to keep them. An
    // empty one leaves the file's text in place.
    if (kept.userId[0]) WriteText(ctx, QDV_qdmUserID, kept.userId);
    if (kept.owner[0]) WriteText(ctx, QDV_qdmOwnerName, kept.owner);
    // Here the bit decides, not the text: a key the description set to empty is written back empty
    // and replaces the one from the file.
    if (authentication && (record & INST_AUTH_KEY_SET)) WriteText(ctx, QDV_wdmAuthenticationNetworkKey, kept.networkKey);
    if (authentication && (record & INST_AUTH_NAME_SET)) WriteText(ctx, QDV_wdmAuthenticationUserName, kept.userName);

    // This result alone decides success. The earlier item load is not checked, and its changes to
    // the image are undone when the package fails.
    int result = InstLoadPackageFile(file, language, flags | kLoadInstall, ctx);
    if (!result) before.PutBack();
    // The mode codes are set after the possible put-back, so the description's values hold whether
    // the file loaded or not.
    if (authentication && (record & INST_AUTH_MODE))
        StgSetValueCode(ctx, QDV_qdmPrnFuncAuthenticationMode, kept.mode);
    if (authentication && (record & INST_AUTH_SECURE_MODE))
        StgSetValueCode(ctx, QDV_qdmPrnFuncAuthenticationSecureMode, kept.secureMode);
    // The install keys are written for a failed load as well.
    InstWriteInstallKeys(ctx, 1, file);
    return result;
}

// An empty text gives false, so a user code missing from the file is not taken. "0042" passes,
// "42a" does not.
bool AllDigits(LPCWSTR text) {
    if (!text[0]) return false;
    for (; *text; ++text)
        if (*text < u'0' || *text > u'9') return false;
    return true;
}

}  // namespace

// Stops with FALSE at the first key found; a null path or section counts as lacking them. The
// markers "BatchInstallDone" and "DefaultQstName" are not tested, so a section left with nothing
// else no longer counts as a description.
BOOL InstSectionLacksBatchKeys(LPCWSTR iniPath, LPCWSTR section) {
    if (!iniPath || !section) return TRUE;
    if (!KeyMissingOrEmpty(iniPath, section, u"DefaultQst")) return FALSE;
    // An empty "SetUserCode=" makes the section a description, while an empty "SetUserID=" or
    // "SetOwnerID=" does not.
    if (!KeyMissing(iniPath, section, u"SetUserCode")) return FALSE;
    if (!KeyMissingOrEmpty(iniPath, section, u"SetUserID")) return FALSE;
    if (!KeyMissingOrEmpty(iniPath, section, u"SetOwnerID")) return FALSE;
    // With the feature off these keys are ignored, and a section holding nothing but them lacks
    // batch keys. The test runs without a context because the callers may have only a printer
    // handle.
    if (StgIsFeatureOn(nullptr, STG_FEATURE_USER_AUTHENTICATION, 0)) {
        for (LPCWSTR key : {u"SetAuthenticationMode", u"SetAuthenticationSecureMode", u"SetAuthenticationNetworkKey",
                            u"SetAuthenticationUserName"})
            if (!KeyMissing(iniPath, section, key)) return FALSE;
    }
    return KeyMissing(iniPath, section, u"VDLXDirectory") && KeyMissing(iniPath, section, u"VDLXDirectoryClient");
}

int InstSetBatchInstallDone(LPCWSTR iniPath, LPCWSTR section, DWORD value) {
    WCHAR text[16];
    DecimalText(value, text);
    return CmnIniWriteString(section, u"BatchInstallDone", text, iniPath) ? 1 : 0;
}

// The result tells of the INI write alone: 0 when the path is empty or the section is null. A
// failed write to the printer data is not reported.
int InstSetBatchInstallDoneEverywhere(LPCWSTR settingsIni, LPCWSTR section, DWORD value, BOOL printerData,
                                      SettingsContext* ctx) {
    int result = settingsIni && settingsIni[0] && section ? InstSetBatchInstallDone(settingsIni, section, value) : 0;
    if (printerData && ctx) {
        // The value is stored low byte first, so 1 becomes 01 00 00 00, which
        // InstIsBatchInstallDone reads back as a DWORD.
        BYTE bytes[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
        CmnSetPrinterDataBinary(ctx->printer, bytes, sizeof bytes, u"BatchInstallDone");
    }
    return result;
}

// A marker that cannot be read and one that holds 0 give the same answer, 0.
int InstIsBatchInstallDone(HANDLE printer) {
    DWORD value = 0;
    return CmnGetPrinterData(printer, &value, sizeof value, u"BatchInstallDone") && value != 0 ? 1 : 0;
}

int InstWriteSetupDone(HANDLE printer, DWORD done) {
    return CmnSetPrinterDataTyped(printer, &done, sizeof done, REG_DWORD, kSetupDone) ? 1 : 0;
}

// A readable marker decides by itself: 0 is unfinished, another value is done. Without it the
// presence of "VDLXPrinterName" separates a printer set up before from one that was not.
int InstGetSetupState(HANDLE printer) {
    DWORD done = 1;
    if (CmnGetPrinterData(printer, &done, sizeof done, kSetupDone))
        return done ? INST_SETUP_DONE : INST_SETUP_UNFINISHED;
    // Only a value that is not there says so: one that cannot be read counts as there.
    DWORD type = 0, needed = 0;
    // No buffer is passed, so a value that exists answers with an error about the size, not with
    // success. That is why the test is for "not found" and not for success.
    return GetPrinterDataW(printer, const_cast<LPWSTR>(u"VDLXPrinterName"), &type, nullptr, 0, &needed) ==
                   ERROR_FILE_NOT_FOUND
               ? INST_SETUP_NEVER
               : INST_SETUP_DONE;
}

// Gives 0 for a marker that was not there as well. Afterwards InstGetSetupState goes by
// "VDLXPrinterName" alone.
int InstClearSetupDone(HANDLE printer) {
    return DeletePrinterDataW(printer, const_cast<LPWSTR>(kSetupDone)) == ERROR_SUCCESS ? 1 : 0;
}

int InstSystemIniHasSection(LPCWSTR section) {
    WCHAR path[kPathChars];
    // The order matters: SystemIniPath fills the path that the key test then reads.
    return section && SystemIniPath(path) && !InstSectionLacksBatchKeys(path, section) ? 1 : 0;
}

int InstSystemIniHasBatchKeys(SettingsContext* ctx) { return InstSystemIniHasSection(CmnGetPrinterName(ctx)); }

int InstDriverIniHasSection(LPCWSTR section, HANDLE printer) {
    // The result of the path query is not used. The zeroed buffer makes an empty path the sign
    // that there is no model file.
    WCHAR path[kPathChars] = {};
    UiGetModelIniPath(printer, path, kPathChars);
    return section && path[0] && CmnFileExists(path) && !InstSectionLacksBatchKeys(path, section) ? 1 : 0;
}

int InstSystemIniHasPrinterSection(HANDLE printer) {
    WCHAR path[kPathChars];
    if (!SystemIniPath(path)) return 0;
    WCHAR name[kSectionChars] = {};
    UiQueryPrinterName(printer, name, kSectionChars);
    if (!name[0]) return 0;
    // The section is read under the name that the INI helpers write it under.
    CmnCleanSectionName(name);
    // The text is not used, so a short buffer is enough to tell a missing or empty section from a
    // filled one.
    WCHAR head[16];
    if (CmnIniGetSection(name, head, 16, path) == 0) return 0;
    return InstSectionLacksBatchKeys(path, name) ? 0 : 1;
}

// The same key name that the marker is written under in the INI files and in the printer data.
LPCWSTR InstGetBatchInstallSectionName(void) { return u"BatchInstallDone"; }

int InstReadPrinterOptionItems(LPCWSTR file, DWORD flags, SettingsContext* ctx) {
    if (!ctx || !file) return 0;
    static constexpr struct {
        WORD first, last;
    } kRanges[] = {{10004, 10434}, {1452, 1542}};
    LPCWSTR language = CmnGetUiLanguageCode(ctx);
    // A language section without a language code ends the read before the printer's name is
    // swapped.
    if ((flags & PRS_LANGUAGE_SECTION) && (!language || !language[0])) return 0;
    // The section may be the printer's name itself, which SectionAsPrinter overwrites. The local
    // copy keeps source and target of that write apart.
    WCHAR section[STG_PRINTER_NAME_CCH] = {};
    lstrcpynW(section, (flags & PRS_LANGUAGE_SECTION) ? language : CmnGetPrinterName(ctx), STG_PRINTER_NAME_CCH);
    SectionAsPrinter scope(ctx, section);
    for (const auto& range : kRanges) {
        // Both ends are included: 10004 to 10434 is 431 ids and 1452 to 1542 is 91. Ids without an
        // item, or whose item is no printer option, are passed over, and the method answers 1 even
        // if none was read.
        for (DWORD id = range.first; id <= range.last; ++id) {
            ItemDescriptor* item = StgFindItem(ctx, WORD(id));
            if (item && InstIsPrinterOptionItem(item)) PrsReadIniItem(ctx, item, file, nullptr, nullptr);
        }
    }
    return 1;
}

int InstLoadSettingsFileItems(LPCWSTR file, SettingsContext* ctx) {
    if (!ctx || !file) return 0;
    int result = PrsLoadSettingsIni(ctx->printer, file, PRS_LANGUAGE_SECTION, ctx) ? 1 : 0;
    InstReadPrinterOptionItems(file, PRS_LANGUAGE_SECTION, ctx);
    // Asked after the load, so the value the file brought decides the mode-change state. This
    // happens for a failed load too, with the value the item then has.
    if (StgGetItemValue(ctx, QDV_qdmUIModeChange, nullptr))
        DmSetUiModeChange(ctx);
    else
        DmClearUiModeChange(ctx);
    return result;
}

// The tests come before the first change: a file that is missing, unusable, barred from this
// driver or without entries for the language gives 0 and leaves the settings alone.
int InstLoadPackageFile(LPCWSTR file, LPCWSTR language, DWORD flags, SettingsContext* ctx) {
    if (!ctx || !file || !language || !language[0] || !CmnFileExists(file) || !CmnFileIsUsable(file)) return 0;
    WCHAR head[16];
    if (CmnIniGetSection(language, head, 16, file) == 0) return 0;
    // A file its own rules keep from this driver is not loaded.
    if (!CmnIsFileEnabledForDriver(file, ctx)) return 0;
    InstReadPrinterOptionItems(file, PRS_LANGUAGE_SECTION, ctx);
    // Both results are stored before they are combined, so the qualities are imported even when
    // the presets failed. Success needs both.
    int presets = PrsImportPresetFiles(file, language, flags | kImportAdd, ctx, 0, nullptr);
    int qualities = InstImportDefaultQualities(file, language, flags | kImportAdd, ctx);
    return presets && qualities ? 1 : 0;
}

int InstLoadFreeSizes(LPCWSTR file, LPCWSTR language, SettingsContext* ctx) {
    if (!ctx || !file || !language) return 0;
    UINT count = CmnIniGetInt(language, u"FreeSizeCount", 0, file);
    // The file's count is held to the slots there are: with 20 slots, a count of 50 loads sizes 0
    // to 19.
    if (count > UINT(PrsGetFreeSizeSlotCount())) count = UINT(PrsGetFreeSizeSlotCount());
    WCHAR section[kSectionChars];
    for (UINT n = 0; n < count; ++n) {
        // The items serve as a work area for one size at a time. They are cleared first, or a
        // value missing from this section would be carried over from the size before.
        for (WORD id = QDV_wdmFreeSizeName; id <= QDV_wdmFreeSizeOrient; ++id) StgSetItemValue(ctx, id, 0);
        // The index comes before the language code: size 2 with the code "en" is read from
        // "FreeSize2en".
        wsprintfW(section, u"FreeSize%u%s", n, language);
        LoadSectionAs(ctx, file, section, PRS_USER_SIZE);
        PrsSaveFreeSize(ctx, int(n));
    }
    return 1;
}

int InstLoadStamps(LPCWSTR file, LPCWSTR language, SettingsContext* ctx) {
    if (!ctx || !file || !language) return 0;
    int count = int(CmnIniGetInt(language, u"StampCount", 0, file));
    // The stored count grows but does not shrink. A file with 5 stamps raises 3 to 5; with 8
    // stored it replaces stamps 0 to 4 and leaves the rest.
    if (count > PrsGetStampCount(ctx)) PrsSetStampCount(ctx, DWORD(count));
    // Kept and set again after the loop, so that loading the stamps does not change which one is
    // selected.
    uint64_t selected = StgGetItemValue(ctx, QDV_qdmWmID, nullptr);
    WCHAR section[kSectionChars];
    for (int n = 0; n < count; ++n) {
        wsprintfW(section, u"Stamp%u%s", DWORD(n), language);
        LoadSectionAs(ctx, file, section, PRS_STAMP);
        PrsSaveStamp(ctx, n);
    }
    StgSetItemValue(ctx, QDV_qdmWmID, selected);
    return 1;
}

// The first half of the batch install. It has to run before InstApplyBatchSettingsFile, which
// reads the marks reset here. 0 means there is nothing for that half to load: no system file, no
// printer name, or a description without a settings file.
int InstApplyBatchDefaults(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return 0;
    ctx->state->batchUserCodeMark = 0;
    ctx->state->batchAuthRecord = 0;
    ctx->state->batchFileTried = 0;
    WCHAR systemIni[kPathChars];
    if (!SystemIniPath(systemIni)) return 0;
    LPCWSTR section = CmnGetPrinterName(ctx);
    LPCWSTR language = CmnGetUiLanguageCode(ctx);
    if (!section || !section[0]) return 0;

    int result = 1;
    if (!InstSectionLacksBatchKeys(systemIni, section)) {
        WCHAR file[kPathChars];
        // "DefaultQst" stays in the system file and no done marker is written here; the second
        // half needs the key and closes the description itself.
        if (PrsReadIniString(systemIni, section, u"DefaultQst", file)) {
            InstMakeDriverPath(file, kPathChars, ctx);
            if (language && language[0]) {
                CopyListedFiles(file, language, ctx);
            }
        } else {
            // A description without a settings file is done with what it sets here.
            result = 0;
            // The attribute goes first, since a write to a read-only INI file would fail.
            InstClearReadOnly(systemIni);
            InstSetBatchInstallDone(systemIni, section, 1);
            InstSetBatchInstallDoneEverywhere(CmnGetSettingsIniPath(ctx), section, 1, TRUE, ctx);
        }
    }
    // From here on the steps run for a section without batch keys too; the calls look at the
    // section themselves.
    InstApplyBatchUserCode(systemIni, section, nullptr, ctx);
    InstApplyBatchUserIds(systemIni, section, ctx);
    WCHAR modelIni[kPathChars] = {};
    UiGetModelIniPath(ctx->printer, modelIni, kPathChars);
    // The model's file goes first and the system file second, which gives the system file the last
    // word.
    if (modelIni[0]) InstApplySpoolFolder(modelIni, section, ctx);
    InstApplySpoolFolder(systemIni, section, ctx);
    return result;
}

int InstApplyBatchSettingsFile(DWORD flags, SettingsContext* ctx, DWORD renewal) {
    if (!ctx || !ctx->state) return 0;
    WCHAR systemIni[kPathChars];
    if (!SystemIniPath(systemIni)) return 0;
    LPCWSTR section = CmnGetPrinterName(ctx);
    LPCWSTR settingsIni = CmnGetSettingsIniPath(ctx);
    LPCWSTR language = CmnGetUiLanguageCode(ctx);
    if (!section || !section[0]) return 0;

    // A description of the system file, or on a terminal server the renewal of one
    // that ran already.
    const bool described = !InstSectionLacksBatchKeys(systemIni, section);
    const bool terminal = CmnIsTerminalServer(ctx->printer) != FALSE;
    // An undescribed section passes only when all three hold: a renewal was asked for, the printer
    // is on a terminal server and the system file has a non-zero done marker.
    if (!described && !(renewal && terminal && CmnIniGetInt(section, u"BatchInstallDone", 0, systemIni) != 0))
        return 0;
    WCHAR written[kPathChars];
    // The first run removes "DefaultQst" from the system file at its end, so a renewal has to take
    // the name from the settings INI.
    LPCWSTR source = !described && terminal ? settingsIni : systemIni;
    if (!source || !PrsReadIniString(source, section, u"DefaultQst", written)) return 0;

    WCHAR file[kPathChars];
    lstrcpynW(file, written, kPathChars);
    InstMakeDriverPath(file, kPathChars, ctx);
    int result = 0;
    // A file that fails these tests is not loaded, but the method goes on to the markers below
    // with the result 0.
    if (language && language[0] && CmnHasShortExtension(file) && CmnFileExists(file))
        result = LoadBatchSettingsFile(file, language, flags, ctx);

    LPCWSTR named = file;
    if (result) {
        InstLoadFreeSizes(file, language, ctx);
        InstLoadStamps(file, language, ctx);
        DWORD mask = JC_MASK_JOB_SETTINGS;
        // The file's user code counts unless the description set or cleared one.
        WCHAR code[kValueChars];
        // The name is read from the system file again, so a renewal, which finds no "DefaultQst"
        // there, does not take the file's user code.
        if (!ctx->state->batchUserCodeMark && PrsReadIniString(systemIni, section, u"DefaultQst", written)) {
            named = written;
            LPCWSTR key = StgGetItemKeyName(ctx, QDV_qdmUserCode);
            // Emptied first, so that an item without a key name fails the digit test. The read has
            // room for nine characters and the terminator.
            code[0] = 0;
            if (key) CmnIniGetString(language, key, u"", code, 10, file);
            if (AllDigits(code)) {
                DmSetFlag1222Off(ctx);
                // The user code joins the mask only now, so without a valid one the two calls
                // below leave it out and the printer data is not written.
                mask |= JC_MASK_USER_CODE;
            }
        }
        JcWriteItems(ctx, mask);
        JcSaveInfoItems(ctx, mask);
        InstClearReadOnly(systemIni);
        InstSetDrvInstSet(systemIni, section, 1);
        if (mask & JC_MASK_USER_CODE) {
            for (WORD id : {WORD(QDV_qdmLogCodeUse), WORD(QDV_qdmLogCode)})
                if (ItemDescriptor* item = StgFindItem(ctx, id)) PrsWritePrinterDataItem(ctx->printer, ctx, item);
        }
    }

    // The description ran, whether the file loaded or not: its name stays as the record.
    InstClearReadOnly(systemIni);
    InstSetBatchInstallDone(systemIni, section, 1);
    InstSetBatchInstallDoneEverywhere(settingsIni, section, 1, TRUE, ctx);
    CmnIniWriteString(section, u"DefaultQstName", named, systemIni);
    // A null value removes the key. This keeps the file from being applied twice: a later call may
    // still find other batch keys, but no "DefaultQst", and returns 0 before loading.
    CmnIniWriteString(section, u"DefaultQst", nullptr, systemIni);
    // Tells InstApplyDefaultPackage to leave the markers just written in the system file.
    ctx->state->batchFileTried = 1;
    return result;
}

// Answers 1 in every case; whether the package loaded shows in the done markers and in the 1221
// flag.
int InstApplyDefaultPackage(DWORD flags, int32_t eventType, SettingsContext* ctx) {
    if (!ctx || !ctx->state) return 1;
    LPCWSTR section = CmnGetPrinterName(ctx);
    LPCWSTR language = CmnGetUiLanguageCode(ctx);
    WCHAR modelIni[kPathChars] = {};
    UiGetModelIniPath(ctx->printer, modelIni, kPathChars);
    WCHAR file[kPathChars];
    if (section && language && language[0] && modelIni[0] && PrsReadIniString(modelIni, language, u"DefaultQst", file)) {
        InstMakeDriverPath(file, kPathChars, ctx);
        int length = 0;
        LPCWSTR extension = CmnGetFileExtension(file, &length);
        // The comparison ignores case, so "QSB" is accepted as well. A file with another extension
        // is passed over without a marker.
        if (extension && length == 3 && lstrcmpiW(extension, u"qsb") == 0 && CmnFileExists(file)) {
            int loaded = InstLoadPackageFile(file, language, flags | kImportAdd, ctx);
            // The entries the load added name the presets' and qualities' copies in the
            // settings folder: they are made from the driver's files, as the batch install
            // makes them, or the shipped presets would be gone at their first use.
            if (loaded) CopyListedFiles(file, language, ctx);
            // A failed load writes 0 over an earlier 1. For a connection event the INI marker
            // alone is written and the printer data stays as it was.
            InstSetBatchInstallDoneEverywhere(CmnGetSettingsIniPath(ctx), section, loaded ? 1 : 0,
                                              DWORD(eventType) != INST_SETUP_CONNECTION, ctx);
            if (loaded)
                DmSetFlag1221On(ctx);
            else
                DmClearFlag1221(ctx);
            InstWriteInstallKeys(ctx, 1, file);
        }
    }
    // The markers of an earlier description go; a settings file the description named
    // in this run keeps its record.
    WCHAR systemIni[kPathChars];
    if (section && !ctx->state->batchFileTried && SystemIniPath(systemIni)) {
        CmnIniWriteString(section, u"DefaultQstName", nullptr, systemIni);
        // With this marker gone, a terminal-server renewal no longer finds a finished description
        // in the system file.
        CmnIniWriteString(section, u"BatchInstallDone", nullptr, systemIni);
    }
    return 1;
}
