// The default presets that come with the driver: the list file named by "DefaultQst",
// the existing presets kept or dropped, and the import of the listed files into the
// preset index.
#include <cstring>

#include "common/persist/persist.h"
#include "data/item_ids.h"

namespace {

// Rebuilds the printer's preset index from the presets it already holds and the files a list file
// names for the current language. PrsReinstallDefaultPresets reads the index into an array, marks
// the entries to drop, clears the index, writes the kept ones back and hands the array to the
// import. The import walks the listed files from number 1 and, as its flags ask, adds, refreshes
// or deletes the matching qsr file in the settings folder. Everything that can call the change
// off, the caller's confirmation included, comes before the index is cleared.
constexpr DWORD kKeyCch = 48;
constexpr DWORD kTextCch = 513;
// A larger count in the list file is cut to this, which bounds the loops over it.
constexpr DWORD kMaxListed = 65534;
constexpr DWORD kPresetLoad = 0x8004;  // quiet, preset class

DWORD ListedCount(LPCWSTR listFile, LPCWSTR section) {
    return CmnIniGetInt(section, u"NumDeficonfiles", 0, listFile);
}

// "Deficonfiles%u" of the list file, expanded; false when it cannot be read or expanded.
bool ReadListed(LPCWSTR listFile, LPCWSTR section, DWORD u, LPWSTR path, SettingsContext* ctx) {
    // The longest key, the prefix with a ten-digit number and the zero, takes 23 characters.
    WCHAR key[kKeyCch];
    wsprintfW(key, u"Deficonfiles%u", u);
    return PrsReadIniString(listFile, section, key, path) && CmnExpandFilePath(path, CMN_PATH_CCH, ctx);
}

// The extension is compared without a dot and without regard to case.
bool HasExtension(LPCWSTR path, LPCWSTR extension) {
    int length = 0;
    LPCWSTR found = CmnGetFileExtension(path, &length);
    return found && length > 0 && lstrcmpiW(found, extension) == 0;
}

bool HasAnyExtension(LPCWSTR path) {
    int length = 0;
    return CmnGetFileExtension(path, &length) && length > 0;
}

// The file-name part of a qsr preset's "qsd" form is one of the listed files'.
bool AmongListed(const PresetListEntry& entry, LPCWSTR listFile, LPCWSTR section, DWORD count,
                 SettingsContext* ctx) {
    LPCWSTR name = CmnGetFileNamePart(entry.qsdPath);
    WCHAR listed[CMN_PATH_CCH];
    for (DWORD u = 1; u <= count; ++u) {
        if (ReadListed(listFile, section, u, listed, ctx) && lstrcmpiW(CmnGetFileNamePart(listed), name) == 0) {
            return true;
        }
    }
    return false;
}

// May be called with any outcome: a passing file, a null report or a report without a callback
// does nothing.
void Refused(const PrsRefusalReport* report, LPCWSTR file, CmnFileRule reason) {
    if (report && report->refused && reason != CMN_FILE_PASSES) report->refused(report->user, file, reason);
}

}  // namespace

// Only a file of this printer's settings folders is written; the driver's own file is
// current.
BOOL PrsRefreshListedFile(LPCWSTR listed, SettingsContext* ctx) {
    if (!listed || !ctx) return FALSE;
    WCHAR own[CMN_PATH_CCH] = {};
    CmnBuildDriverPath(own, CMN_PATH_CCH, CmnGetFileNamePart(listed), ctx->printer);
    // The listed file already is the driver's own copy, so success is returned without writing.
    // This test comes before the folder check, which therefore does not apply to that file.
    if (own[0] && lstrcmpiW(own, listed) == 0) return TRUE;
    if (!PrsIsListPathAllowed(ctx, listed)) return FALSE;
    return CmnSyncDriverFile(listed, nullptr, 2, ctx);
}

// Either output may be null when it is not wanted. A value that cannot be read becomes an empty
// string, so no old text stays in the buffer.
void PrsReadPresetNameComment(LPCWSTR file, LPCWSTR section, LPWSTR name, LPWSTR comment) {
    if (name && !PrsReadIniString(file, section, u"setname", name)) name[0] = 0;
    if (comment && !PrsReadIniString(file, section, u"setcomment", comment)) comment[0] = 0;
}

BOOL PrsFindPresetEntry(LPCWSTR file, int count, const PresetListEntry* entries, int* index) {
    if (!file || !entries) return FALSE;
    LPCWSTR name = CmnGetFileNamePart(file);
    for (int i = 0; i < count; ++i) {
        // Only the first eight characters of the file names count, ignoring case: "Booklet_1.qsd"
        // matches "booklet_2.qsr". In a shorter name the extension falls within the eight, so
        // "ab.qsd" and "ab.qsr" differ.
        if (_wcsnicmp(CmnGetFileNamePart(entries[i].path), name, 8) == 0) {
            if (index) *index = i;
            return TRUE;
        }
    }
    return FALSE;
}

// The test load must leave the settings as they were, so the whole settings buffer is
// put back, not only the DEVMODE.
BOOL PrsPresetFileIsUsable(LPCWSTR file, SettingsContext* ctx) {
    if (!file || !ctx || !ctx->buffer) return FALSE;
    auto* kept = static_cast<SettingsBuffer*>(StgAllocZero(sizeof(SettingsBuffer)));
    if (!kept) return FALSE;
    *kept = *ctx->buffer;
    // The status is kept apart from the buffer and restored last, because the test load changes it
    // too.
    LONG status = StgGetLastStatus(ctx);
    PrsLoadSettingsIni(ctx->printer, file, kPresetLoad, ctx);
    BOOL usable = TRUE;
    // With the low bit of the status set, the preset-number test is skipped and the file counts as
    // usable. The same holds when the link, dialog, control or node is not found.
    if (!(StgGetLastStatus(ctx) & 1)) {
        const ItemGroupLink* link = StgFindItemGroupLink(QDV_qdmPresetNo);
        DialogRecord* dialog = link ? StgFindDialog(ctx, link->dialog) : nullptr;
        ControlRecord* control = dialog ? StgFindControlById(ctx, dialog, link->control) : nullptr;
        const BYTE* node = nullptr;
        if (control) node = control->node ? static_cast<const BYTE*>(control->node) : MdlGetNodeByKey(control->symbolKey, ctx);
        // The cast makes the value signed: 0xFFFF is -1 and leaves the file usable, while 1 rules
        // it out.
        if (node && int16_t(MdlGetConditionalValue(node, ctx)) > 0) usable = FALSE;
    }
    *ctx->buffer = *kept;
    StgFree(kept);
    StgSetLastStatus(ctx, status);
    return usable;
}

int PrsImportPresetFiles(LPCWSTR listFile, LPCWSTR section, DWORD flags, SettingsContext* ctx, int count,
                         const PresetListEntry* entries) {
    return PrsImportPresetFilesReporting(listFile, section, flags, ctx, count, entries, nullptr);
}

int PrsImportPresetFilesReporting(LPCWSTR listFile, LPCWSTR section, DWORD flags, SettingsContext* ctx, int count,
                                  const PresetListEntry* entries, const PrsRefusalReport* report) {
    if (!listFile || !section || !ctx) return 0;
    bool add = (flags & PRS_IMPORT_ADD) != 0;
    bool checked = (flags & PRS_IMPORT_CHECKED) != 0;
    bool install = (flags & PRS_IMPORT_INSTALL) != 0;
    // The index is emptied only for an add that neither skips known presets nor is a checked
    // install. This comes before the count is read, so a list of zero files still leaves the index
    // empty and returns 1.
    if (add && !(flags & PRS_IMPORT_SKIP_KNOWN) && (!install || !checked)) PrsClearPresetList(ctx);
    DWORD listed = ListedCount(listFile, section);
    if (listed == 0) return 1;
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    // The settings file must have a path with a drive letter; a network path such as
    // "\\server\share" ends the import with 0.
    if (!ini || !ini[0] || ini[1] != u':') return 0;
    if (listed > kMaxListed) listed = kMaxListed;

    int result = 1;
    WCHAR file[CMN_PATH_CCH], target[CMN_PATH_CCH], name[CMN_PATH_CCH], comment[CMN_PATH_CCH];
    for (DWORD u = 1; u <= listed; ++u) {
        if (!ReadListed(listFile, section, u, file, ctx)) continue;
        target[0] = 0;
        // target is the qsr path in the settings folder that belongs to the listed file. The steps
        // below write to, index or delete target; file is mostly their source.
        if (!CmnGetQsrPathInSettingsFolder(target, file, CMN_PATH_CCH, ctx) || !target[0]) continue;

        if (add) {
            PrsReadPresetNameComment(file, section, name, comment);
            bool adding = false;
            if (checked) {
                CmnFileRule rule = CmnCheckSettingsFile(file, ctx);
                Refused(report, file, rule);
                if (rule == CMN_FILE_PASSES) {
                    if (install) {
                        // A checked install adds each file that passes the rules, without looking
                        // at the existing entries.
                        adding = true;
                    } else if ((flags & PRS_IMPORT_SKIP_KNOWN) && u != 1 &&
                               !PrsFindPresetEntry(file, count, entries, nullptr)) {
                        adding = true;
                        if (!PrsCheckIniHeader(target, CmnGetPrinterName(ctx), PRS_READ | PRS_QUIET, FALSE, ctx,
                                               nullptr, nullptr, nullptr, FALSE, nullptr)) {
                            CmnCopyRuleSections(target, file, PRS_PRESET, ctx);
                        }
                    }
                }
            } else {
                adding = CmnIsFileEnabledForDriver(file, ctx) != 0;
                if (!adding) Refused(report, file, CMN_FILE_NOT_FOR_DRIVER);
            }
            if (adding) {
                // The index holds 16 entries at most.
                if (PrsGetPresetCount(ctx) >= PRS_PRESET_LIMIT) break;
                CmnAddSettingsFileEntry(nullptr, target, name, comment, flags, ctx);
            }
            if (flags & PRS_IMPORT_RULES) CmnCopyRuleSections(target, file, PRS_PRESET, ctx);
        }

        if (flags & PRS_IMPORT_REFRESH) {
            // Each file overwrites result, so the return value tells about the last one refreshed.
            // An install tries a failed refresh once more.
            result = PrsRefreshListedFile(file, ctx);
            if (!result && install) result = PrsRefreshListedFile(file, ctx);
            // A missing target is created only by an install, which then counts as a success for
            // that file. An existing one gets the listed file's rule sections unless the caller
            // asked to keep it.
            if (!CmnFileExists(target)) {
                if (install) {
                    CmnSyncDriverFile(target, CmnGetFileNamePart(file), 1, ctx);
                    if (!CmnHasQstVersion(target, ctx)) CmnCopyRuleSections(target, file, PRS_PRESET, ctx);
                    result = 1;
                }
            } else if (!(flags & PRS_IMPORT_KEEP_TARGET)) {
                CmnCopyRuleSections(target, file, PRS_PRESET, ctx);
            }
        }
        // Deletion is the last step for a file, so it also removes a target that was created or
        // updated just above.
        if (flags & PRS_IMPORT_DELETE) CmnDeleteFile(target);
    }
    // The mark goes only into a list file of this printer's settings folders.
    if (install && result && PrsIsListPathAllowed(ctx, listFile)) {
        PrsWriteIniNumber(listFile, section, 1, u"DrvInstPresetDone");
    }
    return result;
}

BOOL PrsInstallDefaultPresets(SettingsContext* ctx, int32_t) { return PrsInstallDefaultPresetsReporting(ctx, nullptr); }

BOOL PrsInstallDefaultPresetsReporting(SettingsContext* ctx, const PrsRefusalReport* report) {
    if (!ctx || CmnGetFlavour() != CMN_FLAVOUR_SETTINGS) return FALSE;
    // With no confirm callback, presets that no longer fit are dropped without asking.
    return PrsReinstallDefaultPresets(ctx, report, nullptr, nullptr);
}

BOOL PrsReinstallDefaultPresets(SettingsContext* ctx, const PrsRefusalReport* report, PrsConfirmDrops confirm,
                                void* user) {
    if (!ctx) return FALSE;
    // The index is read, cleared and filled again as one change for other processes.
    CmnGlobalMutexHold hold(ctx);
    int count = PrsGetPresetCount(ctx);
    if (count < 0) count = 0;
    if (count > PRS_PRESET_LIMIT) count = PRS_PRESET_LIMIT;
    // One entry more than needed, so that an empty index does not ask for zero bytes.
    auto* entries = static_cast<PresetListEntry*>(StgAllocZero(uint32_t(sizeof(PresetListEntry) * (count + 1))));
    if (!entries) return FALSE;
    WCHAR key[kKeyCch];
    for (int i = 0; i < count; ++i) {
        PresetListEntry& e = entries[i];
        // The last argument selects which of an entry's three values the key names: 0 the path, 1
        // the name, 2 the comment.
        PrsFormatPresetKey(key, DWORD(i), 0);
        PrsReadListValue(ctx, key, e.path);
        // An empty qsdPath means the path could not be converted; the qsr test below then keeps
        // the entry.
        if (!CmnChangeExtToQsd(e.qsdPath, e.path, CMN_PATH_CCH)) e.qsdPath[0] = 0;
        PrsFormatPresetKey(key, DWORD(i), 1);
        CmnIniGetString(PrsGetListSection(ctx), key, u"", e.name, kTextCch, CmnGetSettingsIniPath(ctx));
        PrsFormatPresetKey(key, DWORD(i), 2);
        CmnIniGetString(PrsGetListSection(ctx), key, u"", e.comment, kTextCch, CmnGetSettingsIniPath(ctx));
    }

    BOOL result = FALSE;
    WCHAR listFile[CMN_PATH_CCH];
    LPCWSTR language = StgCopyLanguageCode(ctx);
    WCHAR section[8] = {};
    // At most seven characters of the language code are kept, plus the zero.
    if (language) lstrcpynW(section, language, 8);
    DWORD listed = 0;
    bool readable = PrsGetDefaultPresetFile(ctx, listFile) && section[0] &&
                    (listed = ListedCount(listFile, section)) != 0;
    if (listed > kMaxListed) listed = kMaxListed;
    WCHAR probe[CMN_PATH_CCH];
    // Each listed file must be readable before anything is changed. The import would merely skip a
    // bad one, and by then the index would already be cleared.
    for (DWORD u = 1; readable && u <= listed; ++u) readable = ReadListed(listFile, section, u, probe, ctx);

    bool dropping = false;
    if (readable) {
        for (int i = 0; i < count; ++i) {
            PresetListEntry& e = entries[i];
            bool keep = true;
            // A qsr entry is checked only when it came from a listed file; others are kept as they
            // are. Entries with another extension must survive a test load, and those with none
            // are kept.
            if (HasExtension(e.path, u"qsr")) {
                if (e.qsdPath[0] && AmongListed(e, listFile, section, listed, ctx)) {
                    CmnFileRule rule = !CmnEvalFileConditions(e.path, ctx)     ? CMN_FILE_CONDITIONS_FAIL
                                       : !CmnIsFileAllowedForModel(e.path, ctx) ? CMN_FILE_NOT_FOR_MODEL
                                                                                : CMN_FILE_PASSES;
                    Refused(report, e.path, rule);
                    keep = rule == CMN_FILE_PASSES;
                }
            } else if (HasAnyExtension(e.path)) {
                keep = PrsPresetFileIsUsable(e.path, ctx) != FALSE;
            }
            e.mark = keep ? 0 : 1;
            dropping = dropping || !keep;
        }
        // The question is asked once for all drops, while the mutex is held. A refusal leaves the
        // index as it was and the function returns FALSE.
        if (dropping && confirm && !confirm(user, ctx)) readable = false;
    }
    if (readable) {
        PrsClearPresetList(ctx);
        for (int i = 0; i < count; ++i) {
            if (!entries[i].mark) PrsAddPresetListEntry(ctx, entries[i].path, entries[i].name, entries[i].comment);
        }
        // PRS_IMPORT_SKIP_KNOWN does two jobs: it stops the import from clearing the entries just
        // written back, and it leaves out files that match the old index.
        result = PrsImportPresetFilesReporting(listFile, section,
                                               PRS_IMPORT_ADD | PRS_IMPORT_CHECKED | PRS_IMPORT_SKIP_KNOWN, ctx, count,
                                               entries, report) != 0;
    }
    StgFree(entries);
    return result;
}
