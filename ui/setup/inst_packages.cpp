// Settings packages: the package folder of a saved settings file, its files and its
// serial, the package's removal, and the splitting of combined default files.
//
// A package is a list file beside the saved settings file and a folder below the
// common settings folder's "vdlx" folder named by the local time and the file's base
// name. The folder holds the main file "Q<serial>1.qsb", one preset file
// "Q<serial><k>.qsd" per preset and one quality file "Q<serial + 1><k>.qsq" per quality.
#include <cstdint>
#include <initializer_list>

#include "common/persist/persist.h"
#include "common/system/cmn_delete_tree.h"
#include "common/system/cmn_whole_files.h"
#include "ui/setup/inst_folders.h"
#include "ui/setup/inst_install.h"
#include "ui/setup/inst_packages.h"
#include "ui/setup/ui_messages.h"

namespace {

constexpr int kSerialChars = 6;
constexpr DWORD kPathCch = CMN_PATH_CCH;
// The work buffer of section texts: 0xFFFE bytes.
constexpr DWORD kSectionCch = 0xFFFE / sizeof(WCHAR);
// Section texts of a combined default file.
constexpr DWORD kCombinedCch = 30720;
// Room a package path keeps behind its base name: "\vdlx\", the stamp, "\", the main
// file's name and the terminator.
constexpr DWORD kPackageReserve = 34;
constexpr int kStampChars = 14;
// Entries a package lists at most.
constexpr DWORD kEntryLimit = 65534;
// Folders tried for one base name and second before the export gives up.
constexpr int kSuffixLimit = 99;
// The message that names the most qualities and presets a package holds.
constexpr WORD kTooManyEntriesMessage = 10095;

constexpr char16_t kScenario[] = u"ScenarioInstallData";
constexpr char16_t kPackageFolder[] = u"vdlx";

DWORD Length(LPCWSTR s) { return s ? DWORD(lstrlenW(s)) : 0; }

// Copies src behind the first `at` characters of dst; false (dst as it was up to at)
// when it does not fit.
bool PutAt(LPWSTR dst, DWORD capacity, DWORD at, LPCWSTR src) {
    DWORD n = Length(src);
    if (at + n >= capacity) return false;
    for (DWORD i = 0; i < n; ++i) dst[at + i] = src[i];
    dst[at + n] = 0;
    return true;
}

bool Append(LPWSTR dst, DWORD capacity, LPCWSTR src) { return PutAt(dst, capacity, Length(dst), src); }

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

// A section name as the profile functions of the settings files see it.
void CleanSection(LPWSTR dst, LPCWSTR section) {
    lstrcpynW(dst, section ? section : u"", int(kPathCch));
    CmnCleanSectionName(dst);
}

// The whole section into text (cch characters); 0 when it reads empty or does not fit:
// a section cut at the buffer's end is never copied as if it were whole.
DWORD ReadSection(LPCWSTR file, LPCWSTR section, LPWSTR text, DWORD cch) {
    DWORD n = CmnIniGetSection(section ? section : u"", text, cch, file);
    return n == 0 || n + 2 >= cch ? 0 : n;
}

// A section written whole (its keys replace the section's) and the file flushed.
bool WriteSection(LPCWSTR file, LPCWSTR section, LPCWSTR text) {
    return CmnIniWriteSection(section ? section : u"", text, file) != FALSE;
}

bool CopySection(LPCWSTR from, LPCWSTR fromSection, LPCWSTR to, LPCWSTR toSection, LPWSTR text) {
    return ReadSection(from, fromSection, text, kSectionCch) && WriteSection(to, toSection, text);
}

bool WriteNumber(LPCWSTR file, LPCWSTR section, LPCWSTR key, DWORD value) {
    WCHAR number[16];
    wsprintfW(number, u"%u", value);
    return CmnIniWriteString(section, key, number, file) != FALSE;
}

// The keys that mark a file as written by this driver for this model, and their values.
constexpr int kStampKeyCount = 4;
constexpr LPCWSTR kStampKeys[kStampKeyCount] = {u"DriverType", u"QstFileOSVersion", u"DriverVersion", u"DrvInst"};
void PackageStampValues(SettingsContext* ctx, LPCWSTR (&values)[kStampKeyCount]) {
    LPCWSTR version = ctx->modelRecord && ctx->modelRecord->modelFileVersion ? ctx->modelRecord->modelFileVersion : u"";
    LPCWSTR driver = CmnGetDriverName(ctx);
    values[0] = u"VDLX";
    values[1] = u"1";
    values[2] = version;
    values[3] = driver ? driver : u"";
}

// The index character of number k: "0"-"9", then "A" onward.
WCHAR IndexChar(DWORD k) { return k < 10 ? WCHAR(u'0' + k) : WCHAR(u'A' + (k - 10)); }

// The file-name part of a package path: "Q", the serial, the index character, "." and
// the extension.
LPWSTR PackageName(LPWSTR path) { return CmnGetFileNamePart(path); }

bool IsPackageName(LPCWSTR name) { return Length(name) == 12 && name[0] == u'Q' && name[8] == u'.'; }

// A package file name made to name file k of a kind: its index character and extension.
void SetFileKind(LPWSTR name, DWORD k, LPCWSTR extension) {
    name[7] = IndexChar(k);
    for (int i = 0; i < 3; ++i) name[9 + i] = extension[i];
}

void SetPackageFile(LPWSTR path, DWORD k, LPCWSTR extension) { SetFileKind(PackageName(path), k, extension); }

LPCWSTR LanguageSection(SettingsContext* ctx) {
    LPCWSTR code = StgCopyLanguageCode(ctx);
    return code ? code : u"";
}

// "FreeSizeCount" of the language section of the printer's settings INI.
DWORD FreeSizeCount(SettingsContext* ctx) {
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    return ini && ini[0] ? CmnIniGetInt(LanguageSection(ctx), u"FreeSizeCount", 0, ini) : 0;
}

DWORD ListCount(int count) { return count > 0 ? DWORD(count) : 0; }

// The base name of a path: its file-name part without its last extension.
DWORD BaseName(LPCWSTR path, LPWSTR out, DWORD capacity) {
    int length = 0;
    LPCWSTR base = CmnGetBaseNamePart(path, &length);
    if (!base || length <= 0 || DWORD(length) >= capacity) return 0;
    for (int i = 0; i < length; ++i) out[i] = base[i];
    out[length] = 0;
    return DWORD(length);
}

// The common settings folder without a trailing "\", and "\vdlx" behind it.
DWORD PackageRoot(SettingsContext* ctx, LPWSTR out, DWORD* commonLength) {
    DWORD n = CmnGetCommonSettingsFolder(out, kPathCch, ctx);
    if (!n || n >= kPathCch) return 0;
    while (n && out[n - 1] == u'\\') out[--n] = 0;
    if (!n) return 0;
    *commonLength = n;
    if (!PutAt(out, kPathCch, n, u"\\") || !Append(out, kPathCch, kPackageFolder)) return 0;
    return Length(out);
}

// The package is refused before anything is written when its quality files could not
// be named: the index characters end at "Z".
bool TooManyEntries(SettingsContext* ctx) {
    return PrsGetQualityCount(ctx) > INST_PACKAGE_INDEX_LIMIT || PrsGetPresetCount(ctx) > INST_PACKAGE_INDEX_LIMIT;
}

void TellTooManyEntries(SettingsContext* ctx) {
    const WORD limits[] = {INST_PACKAGE_INDEX_LIMIT, INST_PACKAGE_INDEX_LIMIT};
    MessageRequest request{};
    request.messageId = kTooManyEntriesMessage;
    request.style = MB_ICONWARNING | MB_OK;
    request.insertKind = UI_INSERT_NUMBERS;
    request.insertCount = 2;
    request.insert = limits;
    UiComposeMessage(ctx, &request, nullptr);
}

// ---- The package's files ----

struct PackageWork {
    SettingsContext* ctx;
    LPWSTR text;      // kSectionCch characters
    LPCWSTR settingsIni;
    LPCWSTR language;
    WCHAR printerSection[kPathCch];
};

// "%sysdir%" and the name of a package file, as an installation finds it.
bool WriteEntries(PackageWork& w, LPCWSTR main, LPCWSTR countKey, LPCWSTR entryFormat, DWORD count,
                  LPCWSTR extension, bool nextSerial) {
    WCHAR name[16];
    lstrcpynW(name, CmnGetFileNamePart(main), 16);
    if (!IsPackageName(name)) return false;
    if (nextSerial) InstNextPackageSerial(name + 1);
    if (!WriteNumber(main, w.language, countKey, count)) return false;
    for (DWORD i = 1; i <= count && i <= kEntryLimit; ++i) {
        SetFileKind(name, i - 1, extension);
        WCHAR entry[32] = u"%sysdir%";
        Append(entry, 32, name);
        WCHAR key[48];
        wsprintfW(key, entryFormat, i);
        if (!CmnIniWriteString(w.language, key, entry, main)) return false;
    }
    return true;
}

// The sections of a user list (user paper sizes or stamps) copied from the settings
// INI; a section that reads empty ends the copy with false.
bool CopyListSections(PackageWork& w, LPCWSTR main, LPCWSTR countKey, DWORD count,
                      void (*format)(LPWSTR, DWORD, SettingsContext*)) {
    if (!WriteNumber(main, w.language, countKey, count)) return false;
    for (DWORD n = 0; n < count; ++n) {
        WCHAR section[kPathCch];
        format(section, n, w.ctx);
        if (!CopySection(w.settingsIni, section, main, section, w.text)) return false;
    }
    return true;
}

int WritePackageMain(PackageWork& w, LPCWSTR main, LPCWSTR chosen) {
    SettingsContext* ctx = w.ctx;
    DWORD presets = ListCount(PrsGetPresetCount(ctx)), qualities = ListCount(PrsGetQualityCount(ctx));
    if (!WriteEntries(w, main, u"NumDeficonfiles", u"Deficonfiles%u", presets, u"qsd", false)) return 0;
    if (!WriteEntries(w, main, u"NumDefqualityfiles", u"Defqualityfiles%u", qualities, u"qsq", true)) return 0;
    WCHAR key[STG_PRINTER_NAME_CCH];
    if (!PrsWriteIniHeader(main, nullptr, ctx, w.language, nullptr, FALSE)) return 0;
    if (!PrsTransferItemRange(main, PRS_WRITE | PRS_LANGUAGE_SECTION, ctx, w.language, key, STG_FIRST_OPTION_ID,
                              STG_LAST_OPTION_ID) ||
        !PrsTransferItemRange(main, PRS_WRITE | PRS_LANGUAGE_SECTION, ctx, w.language, key, 1452, 1542))
        return 0;
    if (!CopyListSections(w, main, u"FreeSizeCount", FreeSizeCount(ctx), PrsFormatFreeSizeSection)) return 0;
    if (!CopyListSections(w, main, u"StampCount", ListCount(PrsGetStampCount(ctx)), PrsFormatStampSection)) return 0;
    if (!InstWritePackageStamp(main, ctx)) return 0;
    return CmnIniWriteString(kScenario, u"DefaultQstName", chosen, main) ? 1 : 0;
}

// The language section of a package file: the printer section of the list entry's own
// file, and the entry's name (and comment) from the settings INI.
bool CopyListEntry(PackageWork& w, LPCWSTR target, LPCWSTR key, LPWSTR source) {
    if (!PrsReadListValue(w.ctx, key, source)) return false;
    return CopySection(source, w.printerSection, target, w.language, w.text);
}

bool CopyListText(PackageWork& w, LPCWSTR target, LPCWSTR key, LPCWSTR suffix, LPCWSTR targetKey) {
    WCHAR named[64];
    wsprintfW(named, u"%s%s", key, suffix);
    CmnIniGetString(PrsGetListSection(w.ctx), named, u"", w.text, kSectionCch, w.settingsIni);
    return CmnIniWriteString(w.language, targetKey, w.text, target) != FALSE;
}

int WritePackagePresets(PackageWork& w, LPWSTR path) {
    DWORD count = ListCount(PrsGetPresetCount(w.ctx));
    for (DWORD k = 0; k < count; ++k) {
        SetPackageFile(path, k, u"qsd");
        WCHAR key[32], source[kPathCch];
        PrsFormatPresetKey(key, k, 0);
        if (!CopyListEntry(w, path, key, source)) return 0;
        if (!CopyListText(w, path, key, u"Name", u"setname") || !CopyListText(w, path, key, u"Comment", u"setcomment"))
            return 0;
        for (LPCWSTR section : {u"condition", u"disable"}) {
            if (ReadSection(source, section, w.text, kSectionCch) && !WriteSection(path, section, w.text)) return 0;
        }
        if (!InstWritePackageStamp(path, w.ctx)) return 0;
    }
    return 1;
}

int WritePackageQualities(PackageWork& w, LPWSTR path) {
    DWORD count = ListCount(PrsGetQualityCount(w.ctx));
    LPWSTR serial = PackageName(path) + 1;
    InstNextPackageSerial(serial);
    int result = 1;
    for (DWORD k = 0; k < count && result; ++k) {
        SetPackageFile(path, k, u"qsq");
        WCHAR key[32], source[kPathCch];
        PrsFormatQualityKey(key, k);
        result = CopyListEntry(w, path, key, source) && CopyListText(w, path, key, u"Name", u"qualityname") &&
                 InstWritePackageStamp(path, w.ctx);
    }
    InstPrevPackageSerial(serial);
    return result;
}

// "key=value" and its terminator appended to a section text of kSectionCch characters
// at *at; false when it would not fit with the text's final terminator.
bool AppendKey(LPWSTR text, DWORD* at, LPCWSTR key, LPCWSTR value) {
    DWORD length = DWORD(lstrlenW(key)) + 1 + DWORD(lstrlenW(value));
    if (*at + length + 2 > kSectionCch) return false;
    wsprintfW(text + *at, u"%s=%s", key, value);
    *at += length + 1;
    text[*at] = 0;
    return true;
}

// The list file beside the chosen file names every file of the package. Its section is
// written whole in one replacement: entries of an earlier package of the same name do
// not stay behind, and a save ended half way leaves the old list or the new one.
int WritePackageList(PackageWork& w, LPWSTR path, LPCWSTR chosen) {
    WCHAR list[kPathCch];
    if (!CmnChangeExtension(list, chosen, u"lst", kPathCch)) return 0;
    DWORD at = 0;
    w.text[0] = 0;
    SetPackageFile(path, 1, u"qsb");
    if (!AppendKey(w.text, &at, u"QUARNVDLXDriverFileList", u"1") || !AppendKey(w.text, &at, u"DefaultQst", path)) {
        return 0;
    }
    DWORD presets = ListCount(PrsGetPresetCount(w.ctx)), qualities = ListCount(PrsGetQualityCount(w.ctx));
    DWORD number = 1;
    LPWSTR serial = PackageName(path) + 1;
    for (int kind = 0; kind < 2; ++kind) {
        if (kind == 1) InstNextPackageSerial(serial);
        DWORD count = kind == 0 ? presets : qualities;
        for (DWORD k = 0; k < count; ++k, ++number) {
            SetPackageFile(path, k, kind == 0 ? u"qsd" : u"qsq");
            WCHAR key[32];
            wsprintfW(key, u"OtherFiles%u", number);
            if (!AppendKey(w.text, &at, key, path)) return 0;
        }
    }
    InstPrevPackageSerial(serial);
    SetPackageFile(path, 1, u"qsb");
    LPCWSTR stamp[kStampKeyCount];
    PackageStampValues(w.ctx, stamp);
    for (int i = 0; i < kStampKeyCount; ++i)
        if (!AppendKey(w.text, &at, kStampKeys[i], stamp[i])) return 0;
    return WriteSection(list, kScenario, w.text) ? 1 : 0;
}

// The work of an export: its section text (a block of 0xFFFE bytes) and the files it
// reads from.
struct PackageExport {
    explicit PackageExport(SettingsContext* ctx)
        : block(GlobalAlloc(GPTR, kSectionCch * sizeof(WCHAR))),
          w{ctx, block.As<WCHAR>(), CmnGetSettingsIniPath(ctx), LanguageSection(ctx), {}} {
        CleanSection(w.printerSection, PrsGetListSection(ctx));
    }
    bool Ready() const { return w.text && w.settingsIni && w.settingsIni[0]; }
    CmnGlobalBlock block;
    PackageWork w;
};

// The export's steps before the list file: the stamp keys of the chosen settings file
// into stampFile, then the package's main, preset and quality files beside package (the
// main file, which holds the settings already), the administrator-lock module taking
// the lock keys out of them. The event's parameter points to the pointer to the path.
bool ExportFiles(PackageWork& w, LPCWSTR chosen, LPCWSTR stampFile, LPWSTR package) {
    SettingsContext* ctx = w.ctx;
    if (!InstWritePackageStamp(stampFile, ctx) || !WritePackageMain(w, package, chosen) ||
        !WritePackagePresets(w, package))
        return false;
    bool locks = StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0) && CndIsAnyLockSet(ctx);
    LPWSTR pointer = package;
    if (locks) StgBroadcastEvent(ctx, EXT_EVENT_STRIP_PRESET_LOCKS, &pointer);
    if (!WritePackageQualities(w, package)) return false;
    if (locks) StgBroadcastEvent(ctx, EXT_EVENT_STRIP_QUALITY_LOCKS, &pointer);
    return true;
}

// ---- Package folders ----

// The folder part of a path (up to its last "\"), into out; its length, 0 when none.
DWORD FolderOf(LPCWSTR path, LPWSTR out) {
    LPCWSTR name = CmnGetFileNamePart(path);
    if (!path || name == path) return 0;
    DWORD n = DWORD(name - path - 1);
    if (n == 0 || n >= kPathCch) return 0;
    for (DWORD i = 0; i < n; ++i) out[i] = path[i];
    out[n] = 0;
    return n;
}

// The longest base name a package folder keeps below a common folder of that length.
DWORD BaseLimit(DWORD commonLength) {
    return kPathCch - kPackageReserve > commonLength ? kPathCch - kPackageReserve - commonLength : 0;
}

// What a new package of the settings file at a path is named by: the common settings
// folder's "vdlx" folder, the stamp and serial of the local time, and the base name cut
// to the room a package path leaves it.
struct PackageNames {
    WCHAR root[kPathCch];    // the common settings folder's "vdlx" folder
    CmnFolderHold held;      // root, held while the package folder is placed in it
    WCHAR folder[kPathCch];  // root, "\" and the stamp; the folder's name goes on at `at`
    DWORD at;
    WCHAR base[kPathCch];
    DWORD limit;
    WCHAR serial[kSerialChars + 1];
};

// The names of a new package, the common folder (with its rights) and its "vdlx" folder
// made first and held. More presets or qualities than a package holds are refused with
// a message.
bool NamePackage(LPCWSTR path, SettingsContext* ctx, PackageNames* n) {
    if (TooManyEntries(ctx)) {
        TellTooManyEntries(ctx);
        return false;
    }
    DWORD commonLength = 0;
    if (!BaseName(path, n->base, kPathCch) || !PackageRoot(ctx, n->root, &commonLength)) return false;
    n->limit = BaseLimit(commonLength);
    if (n->limit == 0) return false;
    if (Length(n->base) > n->limit) n->base[n->limit] = 0;
    if (!InstEnsureCommonFolder(ctx) || !n->held.Hold(n->root, CMN_HOLD_MAKE_LAST)) return false;

    SYSTEMTIME now{};
    GetLocalTime(&now);
    WCHAR stamp[kStampChars + 1];
    wsprintfW(stamp, u"%04d%02d%02d%02d%02d%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
              now.wSecond);
    InstFormatPackageSerial(InstPackageClock(&now), n->serial);
    lstrcpynW(n->folder, n->root, int(kPathCch));
    if (!Append(n->folder, kPathCch, u"\\") || !Append(n->folder, kPathCch, stamp)) return false;
    n->at = Length(n->folder);
    return true;
}

// The main file of a package folder: "Q", the serial, "1.qsb".
bool MainFile(LPCWSTR folder, LPCWSTR serial, LPWSTR main) {
    WCHAR file[16];
    wsprintfW(file, u"\\Q%s1.qsb", serial);
    return PutAt(main, kPathCch, 0, folder) && Append(main, kPathCch, file);
}

// Makes the package folder at folder, or moves the folder `from` there; false with the
// last error, ERROR_ALREADY_EXISTS when the name is taken.
using PlaceFolder = bool (*)(LPCWSTR folder, LPCWSTR from);
bool MakeFolder(LPCWSTR folder, LPCWSTR) { return CmnCreateFolder(folder) != FALSE; }
bool MoveFolder(LPCWSTR folder, LPCWSTR from) { return CmnMoveFolder(from, folder) != FALSE; }

// The package folder under the first free name of the stamp and base name: an export of
// the same second and base name gets a folder of its own with "-2", "-3" ... behind a
// base name shortened to keep room. main (kPathCch characters) receives its main file.
bool PlacePackage(PackageNames& n, PlaceFolder place, LPCWSTR from, LPWSTR main) {
    for (int k = 1; k <= kSuffixLimit; ++k) {
        WCHAR suffix[8] = u"";
        if (k > 1) wsprintfW(suffix, u"-%d", k);
        if (Length(suffix) >= n.limit) return false;
        WCHAR name[kPathCch];
        lstrcpynW(name, n.base, int(n.limit - Length(suffix) + 1));
        if (!PutAt(n.folder, kPathCch, n.at, name) || !Append(n.folder, kPathCch, suffix)) return false;
        if (place(n.folder, from)) return MainFile(n.folder, n.serial, main);
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

// A package folder's name: the 14 digits of the stamp, the base name as an export cuts
// it for this common folder, and "-2" onward when the export made the folder unique.
bool IsPackageFolderName(LPCWSTR name, LPCWSTR base, DWORD commonLength) {
    for (int i = 0; i < kStampChars; ++i)
        if (!IsDigit(name[i])) return false;
    LPCWSTR rest = name + kStampChars;
    DWORD restLength = Length(rest), baseLength = Length(base), limit = BaseLimit(commonLength);
    auto matches = [&](DWORD room, DWORD suffixLength) {
        DWORD kept = baseLength < room ? baseLength : room;
        return kept > 0 && restLength == kept + suffixLength && _wcsnicmp(rest, base, kept) == 0;
    };
    if (matches(limit, 0)) return true;
    LPCWSTR dash = nullptr;
    for (LPCWSTR p = rest; *p; ++p)
        if (*p == u'-') dash = p;
    if (!dash || !IsDigit(dash[1]) || dash[1] == u'0' || (dash[1] == u'1' && !dash[2])) return false;
    for (LPCWSTR p = dash + 1; *p; ++p)
        if (!IsDigit(*p)) return false;
    DWORD suffixLength = Length(dash);
    return limit > suffixLength && matches(limit - suffixLength, suffixLength);
}

// The folder of a package's main file, when it is a package folder of the chosen
// file's base name directly below the common settings folder's "vdlx" folder.
bool IsPackageMainFile(SettingsContext* ctx, LPCWSTR main, LPCWSTR chosen, LPWSTR folder) {
    WCHAR root[kPathCch], base[kPathCch];
    DWORD commonLength = 0;
    DWORD rootLength = PackageRoot(ctx, root, &commonLength);
    if (!rootLength || !BaseName(chosen, base, kPathCch) || !IsPackageName(CmnGetFileNamePart(main))) return false;
    // Behind a link where the common folder or its "vdlx" belongs nothing is deleted.
    WCHAR common[kPathCch];
    lstrcpynW(common, root, int(commonLength + 1));
    if (CmnIsLink(root) || CmnIsLink(common)) return false;
    DWORD n = FolderOf(main, folder);
    if (n <= rootLength + 1 || _wcsnicmp(folder, root, rootLength) != 0 || folder[rootLength] != u'\\') return false;
    LPCWSTR name = folder + rootLength + 1;
    for (LPCWSTR p = name; *p; ++p)
        if (*p == u'\\' || *p == u'/' || *p == u':') return false;
    return IsPackageFolderName(name, base, commonLength);
}

// ---- Combined default files ----

// A target of the split lies where its form names it: no ".." step climbs out of it.
bool StaysInItsFolder(LPCWSTR path) {
    if (!path || path[0] == u'\\' || path[0] == u'/') return false;
    for (LPCWSTR p = path; *p; ++p) {
        bool start = p == path || p[-1] == u'\\' || p[-1] == u'/';
        if (start && p[0] == u'.' && p[1] == u'.' && (!p[2] || p[2] == u'\\' || p[2] == u'/')) return false;
    }
    return true;
}

// The sections of each listed file copied out of the combined file.
void SplitEntries(SettingsContext* ctx, LPCWSTR defaults, LPCWSTR language, LPCWSTR countKey, LPCWSTR entryFormat,
                  bool withRules, LPWSTR text) {
    WCHAR key[48], combined[kPathCch];
    wsprintfW(key, entryFormat, 0u);
    if (!CmnIniGetString(language, key, u"", combined, kPathCch, defaults)) return;
    InstMakeDriverPath(combined, kPathCch, ctx);
    DWORD count = CmnIniGetInt(language, countKey, 0, defaults);
    for (DWORD i = 1; i <= count && i <= kEntryLimit; ++i) {
        WCHAR entry[kPathCch];
        wsprintfW(key, entryFormat, i);
        if (!CmnIniGetString(language, key, u"", entry, kPathCch, defaults)) continue;
        if (!CmnExpandFilePath(entry, kPathCch, ctx) || !StaysInItsFolder(entry)) continue;
        LPCWSTR name = CmnGetFileNamePart(entry);
        LPCWSTR sections[] = {u"condition", u"disable", language};
        for (int s = withRules ? 0 : 2; s < 3; ++s) {
            WCHAR combinedSection[kPathCch];
            if (wnsprintfW(combinedSection, int(kPathCch), u"%s%s", sections[s], name) < 0) continue;
            if (ReadSection(combined, combinedSection, text, kCombinedCch)) WriteSection(entry, sections[s], text);
        }
    }
}

}  // namespace

// ---- Serials and the package clock ----

DWORD InstPackageClock(const SYSTEMTIME* time) {
    if (!time) return 0;
    int64_t hours = ((int64_t(time->wYear) * 12 + time->wMonth) * 31 + time->wDay) * 24 + time->wHour - 17588928;
    return DWORD(uint64_t((hours * 60 + time->wMinute) * 60 + time->wSecond));
}

void InstFormatPackageSerial(DWORD number, LPWSTR out) {
    if (!out) return;
    for (int i = kSerialChars - 1; i >= 0; --i) {
        DWORD digit = number % 36;
        out[i] = digit < 10 ? WCHAR(u'0' + digit) : WCHAR(u'A' + (digit - 10));
        number /= 36;
    }
    out[kSerialChars] = 0;
}

void InstNextPackageSerial(LPWSTR serial) {
    if (!serial) return;
    for (int i = kSerialChars - 1; i >= 0; --i) {
        WCHAR& c = serial[i];
        if ((c >= u'0' && c <= u'8') || (c >= u'A' && c <= u'Y')) {
            ++c;
            return;
        }
        if (c == u'9') {
            c = u'A';
            return;
        }
        if (c != u'Z') return;
        c = u'0';
    }
}

void InstPrevPackageSerial(LPWSTR serial) {
    if (!serial) return;
    for (int i = kSerialChars - 1; i >= 0; --i) {
        WCHAR& c = serial[i];
        if ((c >= u'1' && c <= u'9') || (c >= u'B' && c <= u'Z')) {
            --c;
            return;
        }
        if (c == u'A') {
            c = u'9';
            return;
        }
        if (c != u'0') return;
        c = u'Z';
    }
}

// ---- The package ----

int InstWritePackageStamp(LPCWSTR file, SettingsContext* ctx) {
    if (!file || !ctx) return 0;
    LPCWSTR values[kStampKeyCount];
    PackageStampValues(ctx, values);
    for (int i = 0; i < kStampKeyCount; ++i)
        if (!CmnIniWriteString(kScenario, kStampKeys[i], values[i], file)) return 0;
    return 1;
}

int InstCreatePackageFolder(LPCWSTR path, LPWSTR buffer, SettingsContext* ctx) {
    if (buffer) buffer[0] = 0;
    if (!path || !buffer || !ctx || !ctx->state) return 0;
    PackageNames names;
    if (!NamePackage(path, ctx, &names)) return 0;
    return PlacePackage(names, MakeFolder, nullptr, buffer) ? 1 : 0;
}

int InstExportSettingsPackage(LPCWSTR path, LPCWSTR packagePath, SettingsContext* ctx) {
    if (!path || !packagePath || !ctx || !ctx->state || !IsPackageName(CmnGetFileNamePart(packagePath))) return 0;
    if (TooManyEntries(ctx)) {
        TellTooManyEntries(ctx);
        return 0;
    }
    PackageExport work(ctx);
    WCHAR package[kPathCch];
    lstrcpynW(package, packagePath, int(kPathCch));
    return work.Ready() && ExportFiles(work.w, path, path, package) && WritePackageList(work.w, package, path) ? 1 : 0;
}

int InstSaveSettingsPackage(LPCWSTR path, LPCWSTR stampFile, LPWSTR buffer, SettingsContext* ctx) {
    if (buffer) buffer[0] = 0;
    if (!path || !stampFile || !buffer || !ctx || !ctx->state) return 0;
    PackageNames names;
    if (!NamePackage(path, ctx, &names)) return 0;
    PackageExport work(ctx);
    if (!work.Ready()) return 0;
    // The package is made in a staging folder beside the package folders, which takes
    // the package folder's name once every file in it is whole: a save ended half way
    // leaves no part of a package, and the next save removes its staging folder.
    WCHAR staged[kPathCch], main[kPathCch];
    if (!CmnCreateStagedFolder(names.root, staged, kPathCch)) return 0;
    bool made = MainFile(staged, names.serial, main) &&
                PrsSaveSettingsIni(ctx->printer, main, PRS_SAVE_LANGUAGE, ctx) &&
                ExportFiles(work.w, path, stampFile, main) && PlacePackage(names, MoveFolder, staged, buffer);
    if (!made) {
        CmnDeleteTree(staged, 0);
        buffer[0] = 0;
        return 0;
    }
    return WritePackageList(work.w, buffer, path);
}

int InstDeleteFolder(LPCWSTR path) {
    WCHAR folder[kPathCch], pattern[kPathCch];
    if (!FolderOf(path, folder)) return 0;
    // A package folder that is a link goes as the link; nothing behind it is searched.
    if (CmnIsLink(folder)) return CmnDeleteTree(folder, 0) ? 1 : 0;
    lstrcpynW(pattern, folder, int(kPathCch));
    if (!Append(pattern, kPathCch, u"\\*.*")) return 0;
    if (!InstDeleteMatchingFiles(pattern)) return 0;
    return CmnRemoveFolder(folder) ? 1 : 0;
}

int InstDeletePackage(LPCWSTR path, SettingsContext* ctx) {
    WCHAR list[kPathCch];
    if (!path || !CmnChangeExtension(list, path, u"lst", kPathCch)) return 1;
    if (!CmnFileExists(list) || CmnIniGetInt(kScenario, u"QUARNVDLXDriverFileList", 0, list) != 1) return 1;
    WCHAR main[kPathCch], folder[kPathCch];
    CmnIniGetString(kScenario, u"DefaultQst", u"", main, kPathCch, list);
    if (main[0] && IsPackageMainFile(ctx, main, path, folder)) InstDeleteFolder(main);
    CmnDeleteFile(list);
    return 1;
}

int InstSplitDefaultFiles(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return 0;
    LPCWSTR modelIni = CmnGetModelIniPath(ctx);
    LPCWSTR language = LanguageSection(ctx);
    if (!modelIni || !modelIni[0] || modelIni[1] != u':') return 1;
    WCHAR defaults[kPathCch];
    if (!CmnIniGetString(language, u"DefaultQst", u"", defaults, kPathCch, modelIni)) return 1;
    InstMakeDriverPath(defaults, kPathCch, ctx);
    if (!CmnFileExists(defaults)) return 1;
    CmnGlobalBlock block(GlobalAlloc(GPTR, kCombinedCch * sizeof(WCHAR)));
    if (!block.As<WCHAR>()) return 0;
    SplitEntries(ctx, defaults, language, u"NumDeficonfiles", u"Deficonfiles%u", true, block.As<WCHAR>());
    SplitEntries(ctx, defaults, language, u"NumDefqualityfiles", u"Defqualityfiles%u", false, block.As<WCHAR>());
    return 1;
}
