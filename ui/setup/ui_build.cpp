// DEVMODE readers, settings contexts, printer and system tests, paths and tables of
// the interface build.
#include "ui/setup/ui_build.h"

#include <atomic>
#include <new>

#include "data/item_ids.h"
#include "ui/setup/ui_language.h"

namespace {

// The process's printer-setup flag (set while a conversion sets up a printer).
std::atomic<int> g_printerSetup{0};

// The module's build features 1 to 8.
constexpr BOOL kBuildFeatures[UI_BUILD_FEATURE_COUNT] = {TRUE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE};

// Byte offsets from the start of the whole DEVMODE, not from its private part. For dmColor, 64
// bytes of device name, four 2-byte words, the 4-byte dmFields and eight 2-byte fields come first:
// 64 + 8 + 4 + 16 = 92.
constexpr uint32_t kOffColorFlags = 807;  // item 234
constexpr uint32_t kOffNupKind = 444;     // item 91
constexpr uint32_t kOffColor = 92;        // dmColor
constexpr char16_t kDefaultDriverSection[] = u"JP";
constexpr char16_t kAdminChangeValue[] = u"AdminChange";
// The default handed to CmnIniGetInt to recognise an absent key; a key that really holds 32767 is
// therefore taken as absent too.
constexpr INT kIniMissing = 0x7fff;

DWORD Length(LPCWSTR text) {
    DWORD n = 0;
    while (text && text[n]) ++n;
    return n;
}

// text into buffer when it fits whole with its terminator.
bool CopyFits(LPWSTR buffer, DWORD capacity, LPCWSTR text) {
    DWORD n = Length(text);
    // The terminator needs a place of its own: five characters need a capacity of 6. On refusal
    // the buffer keeps its old content, and a capacity of 0 is refused for every text.
    if (!buffer || n >= capacity) return false;
    for (DWORD i = 0; i <= n; ++i) buffer[i] = text[i];
    return true;
}

// text appended when it fits whole; otherwise the buffer is emptied.
bool AppendFits(LPWSTR buffer, DWORD capacity, LPCWSTR text) {
    DWORD at = Length(buffer);
    // What is left after the present text must also take the terminator: with capacity 260 and 250
    // characters in place, at most 9 more fit.
    if (!CopyFits(buffer + at, capacity - at, text)) {
        buffer[0] = 0;
        return false;
    }
    return true;
}

// The flag is read when a context is created, so setting or clearing it later leaves existing
// contexts as they are. UiResolveLanguageCode later tests the bit added here.
DWORD Mode(DWORD mode) { return g_printerSetup.load() ? mode | STG_MODE_CONVERSION : mode; }

// The block belongs to the caller, who frees it with GlobalFree once done with the strings inside;
// null has to be expected.
PRINTER_INFO_2W* InfoOf(HANDLE printer) { return static_cast<PRINTER_INFO_2W*>(CmnAllocPrinterInfo(printer, 2)); }

const ModelRecord& Record() { return *TblModelRecord(); }

// Whether a text item holds text (read into a block of its own).
bool HoldsText(SettingsContext* ctx, WORD itemId) {
    ItemDescriptor* item = StgFindItem(ctx, itemId);
    if (!item) return false;
    // One zeroed character beyond the item's length keeps the text terminated even when it fills
    // the item. A failed allocation counts as no text.
    auto* text = new (std::nothrow) WCHAR[STG_TYPE_LENGTH(item->typeWord) + 1]();
    if (!text) return false;
    bool held = StgReadItemText(ctx, item, text) && text[0];
    delete[] text;
    return held;
}

}  // namespace

// ---- DEVMODE readers ----

BYTE DmGetColorFlags(const void* devmode) {
    return devmode ? static_cast<const BYTE*>(devmode)[kOffColorFlags] : 0;
}

BYTE DmGetNupKind(const void* devmode) { return devmode ? static_cast<const BYTE*>(devmode)[kOffNupKind] : 0; }

SHORT DmGetColor(const void* devmode) {
    if (!devmode) return 0;
    // Put together from two bytes, low byte first, so the block needs no alignment: bytes 02 00
    // give 2.
    const BYTE* at = static_cast<const BYTE*>(devmode) + kOffColor;
    return SHORT(uint16_t(at[0] | (at[1] << 8)));
}

// A pointer into the caller's own block, not a copy: writes through it change that DEVMODE.
BYTE* DmGetPrivatePart(void* devmode) {
    return devmode ? static_cast<BYTE*>(devmode) + STG_PUBLIC_DEVMODE_SIZE : nullptr;
}

// ---- Settings contexts ----

void UiSetPrinterSetupFlag(BOOL on) { g_printerSetup.store(on ? 1 : 0); }

BOOL UiIsPrinterSetupFlagSet(void) { return g_printerSetup.load() ? TRUE : FALSE; }

// The three creators differ in the one extra they pass on: here the reserved pointer, then the
// caller word, then the printer information. Each leaves the other extras at 0 or null, and all
// send the mode through Mode.
SettingsContext* UiCreateSettingsContext(HANDLE printer, HANDLE printer2, void* reserved, DWORD openFlags,
                                         DWORD mode) {
    return StgCreateSettingsContext(printer, printer2, reserved, openFlags, Mode(mode), 0, nullptr);
}

SettingsContext* UiCreateSettingsContextForCaller(HANDLE printer, HANDLE printer2, DWORD openFlags, DWORD mode,
                                                  DWORD callerWord) {
    return StgCreateSettingsContext(printer, printer2, nullptr, openFlags, Mode(mode), callerWord, nullptr);
}

SettingsContext* UiCreateSettingsContextWithInfo(HANDLE printer, HANDLE printer2, DWORD openFlags, DWORD mode,
                                                 const PRINTER_INFO_2W* info) {
    return StgCreateSettingsContext(printer, printer2, nullptr, openFlags, Mode(mode), 0, info);
}

void UiReleaseSettingsContext(SettingsContext* ctx, DWORD releaseKind) { StgReleaseSettingsContext(ctx, releaseKind); }

void UiInitStateFlags(SettingsContext* ctx) { DmInitPrivateStateAs(ctx, TRUE); }

// ---- Printer and system tests ----

BOOL UiInfoNamesServer(const PRINTER_INFO_2W* info) {
    return info && info->pServerName && info->pServerName[0] ? TRUE : FALSE;
}

BOOL UiIsServerPrinter(HANDLE printer) {
    PRINTER_INFO_2W* info = InfoOf(printer);
    BOOL server = UiInfoNamesServer(info);
    if (info) GlobalFree(info);
    return server;
}

// A printer whose information can't be read names no server and so counts as local.
BOOL UiIsLocalPrinter(HANDLE printer) { return UiIsServerPrinter(printer) ? FALSE : TRUE; }

namespace {

// Windows 5.0 with its service-pack major version, or -1 on any other version.
int Win2000ServicePack() {
    OSVERSIONINFOEXW version{};
    // The size tells GetVersionExW that the longer structure is passed; without it the
    // service-pack fields would not be filled.
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&version))) return -1;
    if (version.dwMajorVersion != 5 || version.dwMinorVersion != 0) return -1;
    return version.wServicePackMajor;
}

}  // namespace

BOOL UiIsWin2000BeforeSp4(void) {
    int pack = Win2000ServicePack();
    // The lower bound keeps out -1, which is below 4 as well; 0 is a real answer, the system with
    // no service pack.
    return pack >= 0 && pack < 4 ? TRUE : FALSE;
}

BOOL UiIsWin2000Sp4(void) { return Win2000ServicePack() == 4 ? TRUE : FALSE; }

BOOL UiGetAdminChange(HANDLE printer, DWORD* value) {
    DWORD read = 0;
    if (!CmnGetPrinterData(printer, &read, sizeof read, kAdminChangeValue)) return FALSE;
    // Stored before the test for zero: FALSE with the value written means a stored 0, while a
    // failed read leaves the caller's variable untouched.
    if (value) *value = read;
    return read != 0 ? TRUE : FALSE;
}

BOOL UiIsBuildFeatureOn(int feature) {
    // Features count from 1, the table from 0: feature 1 reads entry 0, and numbers outside the
    // table, such as 0, are off.
    return feature >= 1 && feature <= UI_BUILD_FEATURE_COUNT ? kBuildFeatures[feature - 1] : FALSE;
}

BOOL UiIsAltTrayNoteMode(void) { return FALSE; }

BOOL UiDialogMarksChanged(WORD dialogId) { return dialogId == 1020 || dialogId == 1025 ? FALSE : TRUE; }

BOOL UiTestBit(BYTE value, int bit) { return bit >= 0 && bit < 8 ? (value >> bit) & 1 : FALSE; }

uint64_t UiGetLockInfo(SettingsContext* ctx) { return StgGetItemValue(ctx, QDV_qdmLockInfoLockInfo, nullptr); }

// The result uses the same bits as the selection and never has one that was not asked for. With
// selection 7, a user name and a password held but secure mode 0, the mask is 1 + 2 = 3.
DWORD UiGetAuthenticationFieldMask(SettingsContext* ctx, DWORD selection) {
    if (StgGetItemValue(ctx, QDV_qdmPrnFuncAuthenticationMode, nullptr) == 0) return 0;
    DWORD mask = 0;
    if ((selection & 1) && HoldsText(ctx, QDV_wdmAuthenticationUserName)) mask |= 1;
    if ((selection & 2) && HoldsText(ctx, QDV_wdmAuthenticationPassword)) mask |= 2;
    if ((selection & 4) && StgGetItemValue(ctx, QDV_qdmPrnFuncAuthenticationSecureMode, nullptr) != 0 &&
        HoldsText(ctx, QDV_wdmAuthenticationNetworkKey))
        mask |= 4;
    return mask;
}

// ---- Names and paths ----

LPWSTR UiGetContextPrinterName(void*, SettingsContext* ctx) { return CmnGetPrinterName(ctx); }

// The returned pointer says nothing about success: a missing name or one too long for the buffer
// leaves the content as it was, so the caller should set it up beforehand.
LPWSTR UiCopyPrinterName(void*, LPWSTR buffer, DWORD capacity, const PRINTER_INFO_2W* info) {
    if (info && info->pPrinterName) CopyFits(buffer, capacity, info->pPrinterName);
    return buffer;
}

LPWSTR UiQueryPrinterName(HANDLE printer, LPWSTR buffer, DWORD capacity) {
    PRINTER_INFO_2W* info = InfoOf(printer);
    UiCopyPrinterName(nullptr, buffer, capacity, info);
    if (info) GlobalFree(info);
    return buffer;
}

LPWSTR UiGetDriverNameSection(HANDLE printer, LPWSTR buffer, DWORD capacity) {
    if (!buffer || capacity == 0) return buffer;
    PRINTER_INFO_2W* info = InfoOf(printer);
    LPCWSTR name = info && info->pDriverName && info->pDriverName[0] ? info->pDriverName : kDefaultDriverSection;
    DWORD i = 0;
    // Unlike CopyFits, this cuts a long name to capacity - 1 characters. The copy has to be
    // finished before the information is freed, as the name may point into it.
    for (; name[i] && i + 1 < capacity; ++i) buffer[i] = name[i];
    buffer[i] = 0;
    if (info) GlobalFree(info);
    return buffer;
}

LPCWSTR UiResolveLanguageCode(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return nullptr;
    // A context that sets up the printer takes the language of the help file the
    // driver's information names: the printer data that name it come later.
    LPCWSTR code = (ctx->state->mode & STG_MODE_CONVERSION) ? UiGetResourceLanguageCode(ctx)
                                                            : StgGetResourceLanguageCode(ctx);
    // A code shorter than two characters is replaced as a whole. The result lies in the context's
    // state, so it lasts no longer than the context and the next call writes over it.
    if (!code || !code[0] || !code[1]) code = u"us";
    WCHAR* field = ctx->state->languageCode;
    field[0] = code[0];
    field[1] = code[1];
    field[2] = 0;
    return field;
}

// No capacity is asked for: the buffer must hold CMN_PATH_CCH characters.
BOOL UiGetDriverIniPath(LPWSTR buffer, void*, int mode, HANDLE printer, const PRINTER_INFO_2W*) {
    return CmnGetIniFileNameForApi(buffer, CMN_PATH_CCH, mode, printer);
}

LPWSTR UiGetModelIniPath(HANDLE printer, LPWSTR buffer, DWORD capacity) {
    LPCWSTR name = Record().modelIni;
    if (!buffer || capacity == 0 || !name) return buffer;
    // A name with a drive letter is taken as a full path; any other is appended to the driver
    // folder.
    if (name[0] && name[1] == u':') {
        if (!CopyFits(buffer, capacity, name)) buffer[0] = 0;
        return buffer;
    }
    return UiGetDriverFilePath(printer, buffer, capacity, name);
}

LPWSTR UiGetInstallerIniPath(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return nullptr;
    LPWSTR field = ctx->state->installerIniPath;
    field[0] = 0;
    LPCWSTR dir = CmnGetDriverDir(ctx);
    // The two parts are joined as they stand, with no backslash put between them. If either does
    // not fit, the field ends up empty rather than holding half a path.
    if (dir && dir[0] && CopyFits(field, CMN_PATH_CCH, dir)) AppendFits(field, CMN_PATH_CCH, Record().installerIni);
    return field;
}

LPWSTR UiGetHelpFilePath(SettingsContext* ctx) {
    WCHAR name[CMN_PATH_CCH] = {};
    // The size goes in as bytes, not characters. Without a help file name, the last three
    // characters of the interface module's path are overwritten in place, so a path ending in
    // "x.dll" becomes "x.hlp".
    if (CmnGetHelpFileName(name, sizeof name, ctx) && name[0]) return CmnGetDriverFilePath(ctx, name);
    LPWSTR path = CmnGetUiResourcePath(ctx);
    DWORD n = Length(path);
    if (n >= 3) {
        path[n - 3] = u'h';
        path[n - 2] = u'l';
        path[n - 1] = u'p';
    }
    return path;
}

LPWSTR UiGetNeutralResourcePath(SettingsContext* ctx) {
    LPWSTR path = CmnGetUiResourcePath(ctx);
    if (!path) return nullptr;
    // The start of the file name, after the last backslash, is found so that the length test
    // measures the name alone and the replacements can't reach into the folder part.
    DWORD n = Length(path), start = n;
    while (start > 0 && path[start - 1] != u'\\') --start;
    // A module name too short to carry the letter, the digit and the language code.
    if (n - start < 8) {
        path[0] = 0;
        return path;
    }
    // Counted from the end, past a four-character extension: "AB0US.DLL" becomes "AC0XX.DLL". The
    // digit at n - 7 is kept.
    path[n - 8] = u'C';
    path[n - 6] = u'X';
    path[n - 5] = u'X';
    return path;
}

LPWSTR UiGetDriverFilePath(HANDLE printer, LPWSTR buffer, DWORD capacity, LPCWSTR name) {
    if (!buffer || capacity == 0) return buffer;
    CmnGetDriverDirForPrinter(printer, buffer, capacity);
    // An empty buffer means the folder was not found; with a null name the folder alone is the
    // result. A name that does not fit empties the buffer, so callers can test its first
    // character.
    if (!buffer[0] || !name) return buffer;
    AppendFits(buffer, capacity, name);
    return buffer;
}

BOOL UiIniKeyIsSet(LPCWSTR iniPath, LPCWSTR section, LPCWSTR key) {
    UINT value = CmnIniGetInt(section, key, kIniMissing, iniPath);
    // A key present with the value 0 counts as not set, just like an absent one.
    return value != 0 && value != UINT(kIniMissing) ? TRUE : FALSE;
}

// ---- Static tables ----

const LanguageRow* UiGetLanguageTable(void) { return StgGetLanguageTable(); }

const AllowedValuesRecord* UiGetAllowedValuesTable(void) { return StgGetAllowedValuesTable(); }

const PjlCommandTable* UiGetChoiceDescTable(void) { return PjlGetCommandTable(nullptr); }
