// The keys of a batch description that preset the user code, the user and owner ids,
// the authentication values and the folders: each checked, applied to the settings,
// job control, printer data or the registry, and deleted from the file.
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

// Values are read into buffers longer than any key allows, so that a value too long
// is refused whole and never applied cut.
constexpr DWORD kValueChars = 300;
constexpr DWORD kFolderChars = CMN_PATH_CCH;
// A key whose text is exactly "*" therefore counts as missing: it is neither applied nor deleted.
constexpr LPCWSTR kMissing = u"*";
constexpr size_t kUserCodeDigits = 8;
// The limits below count ANSI bytes, not characters, and are compared with the result of
// AnsiBytes.
constexpr size_t kUserIdBytes = 8;
constexpr size_t kOwnerBytes = 16;
constexpr size_t kNetworkKeyBytes = 32;
constexpr size_t kUserNameBytes = 128;
// Room kept behind a folder for the names the driver appends to it.
constexpr size_t kCommonFolderRoom = 46;
// Counted in characters on top of the folder's own length; the sum must stay below kFolderChars or
// the folder is refused.
constexpr size_t kSpoolFolderRoom = 21;

struct Value {
    WCHAR text[kValueChars];
    // Kept apart from empty(), because a key with no text asks for a setting to be cleared, while
    // a missing key leaves it alone.
    bool present;
    std::u16string_view view() const { return text; }
    bool empty() const { return !text[0]; }
};

// A key read with the default "*": present unless that comes back.
Value ReadKey(LPCWSTR file, LPCWSTR section, LPCWSTR key) {
    // Zeroed first, so that text is terminated whatever the read leaves in it.
    Value v{};
    CmnIniGetString(section, key, kMissing, v.text, kValueChars, file);
    v.present = lstrcmpW(v.text, kMissing) != 0;
    return v;
}

// A null value removes the whole key, whereas an empty string would leave "key=" behind, which a
// later run would read as a request to clear.
void DeleteKey(LPCWSTR file, LPCWSTR section, LPCWSTR key) { CmnIniWriteString(section, key, nullptr, file); }

// The length of the text in ANSI bytes (a character that does not convert counts).
size_t AnsiBytes(std::u16string_view text) {
    // Two bytes for each character leave room for double-byte code pages. There one kanji counts
    // as two bytes, so the 16 bytes of an owner id hold eight of them.
    char ansi[kValueChars * 2] = {};
    WCHAR wide[kValueChars] = {};
    size_t n = text.size() < kValueChars - 1 ? text.size() : kValueChars - 1;
    for (size_t i = 0; i < n; ++i) wide[i] = text[i];
    CmnWideToAnsi(ansi, wide, int(sizeof ansi));
    size_t bytes = 0;
    while (bytes < sizeof ansi && ansi[bytes]) ++bytes;
    // Characters beyond the copied part count one byte each, so a longer text gives a larger
    // result and cannot pass for a short one.
    return text.size() > n ? bytes + (text.size() - n) : bytes;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetterOrDigit(char16_t c) { return IsDigit(c) || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// True for an empty text as well, so callers that need at least one character test for that
// themselves.
bool AllOf(std::u16string_view text, bool (*test)(char16_t)) {
    for (char16_t c : text)
        if (!test(c)) return false;
    return true;
}

// Non-empty letters and digits of at most the ANSI bytes given.
bool IsPlainName(std::u16string_view text, size_t bytes) {
    // The character test comes first; letters and digits here are ASCII ones, so accented letters
    // are refused whatever the code page.
    return !text.empty() && AllOf(text, IsLetterOrDigit) && AnsiBytes(text) <= bytes;
}

// "0" or "1" as the number, else -1.
int ZeroOrOne(std::u16string_view text) { return text == u"0" ? 0 : text == u"1" ? 1 : -1; }

void SetText(SettingsContext* ctx, WORD id, LPCWSTR text) {
    // An item the context does not have is passed over without a word to the caller.
    if (ItemDescriptor* item = StgFindItem(ctx, id)) StgWriteItemText(ctx, item, text);
}

void WritePrinterDataItem(SettingsContext* ctx, WORD id) {
    if (ItemDescriptor* item = StgFindItem(ctx, id)) PrsWritePrinterDataItem(ctx->printer, ctx, item);
}

// An authentication text key: its item, limit, the record bits of a set or cleared
// value (a cleared one has both) and its job-control type.
struct AuthText {
    WORD item;
    size_t bytes;
    BYTE setBits;
    BYTE clearedBit;
    DWORD jcBit;
};

// Empty clears the item, letters and digits within the limit set it; other text
// changes nothing.
void ApplyAuthText(SettingsContext* ctx, const Value& value, const AuthText& key, BYTE& record, DWORD& mask) {
    // Returning before record and mask are touched means a refused text is not reported to job
    // control either.
    if (!value.empty() && !IsPlainName(value.view(), key.bytes)) return;
    SetText(ctx, key.item, value.text);
    // An empty network key gives 0x01 + 0x02 + 0x04 + 0x08 = 0x0F and a set one 0x07; for the user
    // name it is 0x31 and 0x11. The caller tells clearing from setting by the cleared bit.
    record |= key.setBits | (value.empty() ? key.clearedBit : 0);
    // Set for a cleared value too: the caller needs the bit to see that something changed, then
    // takes it out once the clearing is sent.
    mask |= key.jcBit;
}

// The job-control values of the mask handed over: to the module in the caller's
// session and into printer data for the next kind-0 context.
void HandOver(SettingsContext* ctx, DWORD mask) {
    // Both calls get just the context and the mask, no values, so the items must already hold
    // their new text when this runs.
    JcWriteItems(ctx, mask);
    JcSaveInfoItems(ctx, mask);
}

// The next kind-0 context of the printer hands the stored values to job control.
void MarkHandOver(SettingsContext* ctx) {
    LPCWSTR systemIni = InstGetSystemIniPath(ctx);
    // Without a path there is no file to hold the mark, and the hand-over is left unmarked.
    if (!systemIni[0]) return;
    // The attribute goes first, since a read-only file would refuse the mark written next.
    InstClearReadOnly(systemIni);
    InstSetDrvInstSet(systemIni, CmnGetPrinterName(ctx), 1);
}

// Just the text is raised to upper case, so the prefix must be passed in upper case. A text
// shorter than the prefix ends the loop at its terminator, before anything behind it is read.
bool StartsWithNoCase(LPCWSTR text, std::u16string_view prefix) {
    for (size_t i = 0; i < prefix.size(); ++i) {
        char16_t a = text[i], b = prefix[i];
        if (!a) return false;
        if (a >= u'a' && a <= u'z') a = char16_t(a - 32);
        if (a != b) return false;
    }
    return true;
}

// A leading "%SYSTEMDRIVE%" becomes the drive of the Windows folder (its first two
// characters), a leading "%SYSTEMROOT%" the Windows folder. False when the result
// does not fit.
bool ExpandFolder(LPWSTR folder) {
    constexpr std::u16string_view kDrive = u"%SYSTEMDRIVE%", kRoot = u"%SYSTEMROOT%";
    bool drive = StartsWithNoCase(folder, kDrive);
    // A folder without either variable stays as it is; an empty one returns false, so callers need
    // no test of their own for it.
    if (!drive && !StartsWithNoCase(folder, kRoot)) return folder[0] != 0;
    WCHAR windows[kFolderChars] = {};
    InstGetWindowsFolder(windows, kFolderChars);
    // With Windows in "C:\Windows", cutting at index 2 leaves "C:", and "%SYSTEMDRIVE%\Spool"
    // becomes "C:\Spool". For "%SYSTEMROOT%\Spool" nothing is cut and the result is
    // "C:\Windows\Spool".
    if (drive && lstrlenW(windows) >= 2) windows[2] = 0;
    LPCWSTR rest = folder + (drive ? kDrive.size() : kRoot.size());
    // The sum must stay below the buffer size, not just reach it, to leave a place for the
    // terminator.
    if (size_t(lstrlenW(windows)) + size_t(lstrlenW(rest)) >= kFolderChars) return false;
    // The result is built in a second buffer because rest points into folder: copying the Windows
    // folder there directly would overwrite the part still to be appended.
    WCHAR whole[kFolderChars];
    lstrcpynW(whole, windows, kFolderChars);
    lstrcatW(whole, rest);
    lstrcpynW(folder, whole, kFolderChars);
    return true;
}

// A plain file of that name gives false, as does a path whose attributes cannot be read.
bool FolderExists(LPCWSTR folder) {
    DWORD attributes = GetFileAttributesW(folder);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// "VDLXDirectory": the shared settings folder of every printer in HKLM.
void ApplyCommonFolder(const Value& value) {
    if (value.empty()) {
        // The size counts the terminator, so an empty text is still written as one character.
        InstWriteDrvRegistryValue(u"_VDLXDirectory", u"", sizeof(WCHAR));
        return;
    }
    WCHAR folder[kFolderChars];
    // Checked before the copy, since lstrcpynW would cut a longer path, and the cut path might
    // name a different existing folder.
    if (value.view().size() >= kFolderChars) return;
    lstrcpynW(folder, value.text, kFolderChars);
    if (!ExpandFolder(folder) || !FolderExists(folder)) return;
    size_t length = size_t(lstrlenW(folder));
    // The folder passed FolderExists, so it is not empty and length - 1 is a valid index.
    // "D:\Share" gets its backslash and ends as "D:\Share\_vdlx": 14 characters, written as (14 +
    // 1) * 2 = 30 bytes.
    if (folder[length - 1] != u'\\' && length + 1 < kFolderChars) {
        folder[length++] = u'\\';
        folder[length] = 0;
    }
    // Tested before "_vdlx" is appended, so that neither this name nor the longer ones built on
    // the folder later overrun a path buffer.
    if (length + kCommonFolderRoom >= kFolderChars) return;
    lstrcatW(folder, u"_vdlx");
    InstWriteDrvRegistryValue(u"_VDLXDirectory", folder, DWORD(lstrlenW(folder) + 1) * sizeof(WCHAR));
}

}  // namespace

BOOL InstIsUsableSpoolFolder(LPCWSTR folder) {
    if (!folder) return FALSE;
    // Empty is a valid choice, unlike a null pointer: it names no folder, so there is nothing to
    // test.
    if (!folder[0]) return TRUE;
    int length = lstrlenW(folder);
    if (length >= int(kFolderChars) || !FolderExists(folder)) return FALSE;
    // The folder and every folder above it, the drive itself aside.
    WCHAR prefix[kFolderChars];
    // Runs up to and including the terminator, so the last round tests the whole folder. For
    // "C:\a\b" the round at index 2 is skipped, index 4 tests "C:\a" and index 6 tests "C:\a\b".
    for (int i = 0; i <= length; ++i) {
        if (folder[i] != u'\\' && folder[i] != 0) continue;
        if (i == 0 || (i == 2 && folder[1] == u':')) continue;
        // The count includes the terminator, so i + 1 copies exactly the i characters before the
        // separator.
        lstrcpynW(prefix, folder, i + 1);
        DWORD attributes = GetFileAttributesW(prefix);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return FALSE;
    }
    return TRUE;
}

int InstApplyFolderSettings(HANDLE printer, LPCWSTR section, LPCWSTR file) {
    if (!section || !file || !file[0]) return 1;
    Value common = ReadKey(file, section, u"VDLXDirectory");
    // The key is deleted even when ApplyCommonFolder refused its folder, so a bad value is not
    // tried again on each run.
    if (common.present) {
        ApplyCommonFolder(common);
        InstIniWriteKeepTime(section, u"VDLXDirectory", nullptr, file);
    }
    Value client = ReadKey(file, section, u"VDLXDirectoryClient");
    if (client.present) {
        // Only a local printer has clients; the value is kept without its terminator.
        if (!StgIsServedPrinterHandle(printer))
            CmnSetPrinterDataTyped(printer, client.text, DWORD(lstrlenW(client.text)) * sizeof(WCHAR), REG_SZ,
                                   u"_VDLXDirectoryClient");
        InstIniWriteKeepTime(section, u"VDLXDirectoryClient", nullptr, file);
    }
    return 1;
}

int InstApplyModelIniFolderSettings(HANDLE printer, LPCWSTR section, SettingsContext*) {
    // Zeroed because the call below has no result that is looked at: a path left unfilled reads as
    // empty and ends the function.
    WCHAR path[kFolderChars] = {};
    UiGetModelIniPath(printer, path, kFolderChars);
    if (!path[0] || !CmnFileExists(path)) return 1;
    return InstApplyFolderSettings(printer, section, path);
}

int InstApplySystemIniFolderSettings(HANDLE printer, LPCWSTR section) {
    WCHAR path[kFolderChars];
    // Having no file is the normal case without a batch description and counts as done, not as a
    // failure.
    if (!InstBuildSystemIniPath(path, kFolderChars) || !path[0] || !CmnFileExists(path)) return 1;
    return InstApplyFolderSettings(printer, section, path);
}

int InstApplyBatchUserCode(LPCWSTR file, LPCWSTR section, DWORD* changed, SettingsContext* ctx) {
    if (changed) *changed = 0;
    if (!ctx || !ctx->state) return 1;
    // Reset before anything is read, so that a mark from an earlier run cannot outlive this one.
    ctx->state->batchUserCodeMark = 0;
    // Without a file or section the value is an empty one with present false. It takes the path of
    // a missing key, and the deletion further down is skipped.
    Value code = file && section ? ReadKey(file, section, u"SetUserCode") : Value{};
    DWORD mark = 0;
    if (!code.present) {
        DmSetFlag1222Off(ctx);
    } else if (code.empty() || (code.view().size() <= kUserCodeDigits && AllOf(code.view(), IsDigit))) {
        bool set = !code.empty();
        // Clearing restores the defaults first and then switches the fixed code off; the use flag
        // and both texts below are written in either case.
        if (!set) {
            InstWriteUserCodeDefaults(nullptr, 2, ctx);
            StgSetItemValue(ctx, QDV_qdmUserCodeFIX, 0);
        }
        StgSetItemValue(ctx, QDV_qdmLogCodeUse, set ? 1 : 0);
        SetText(ctx, QDV_qdmLogCode, code.text);
        SetText(ctx, QDV_qdmUserCode, code.text);
        // Comes after the items are written, because HandOver takes the code from the context.
        // With "1234" the use is 1, both texts are "1234" and the mark is 1; "12a4" or nine digits
        // end in the last branch with mark 0.
        HandOver(ctx, JC_MASK_USER_CODE);
        WritePrinterDataItem(ctx, QDV_qdmLogCodeUse);
        WritePrinterDataItem(ctx, QDV_qdmLogCode);
        if (set)
            DmSetFlag1222On(ctx);
        else
            DmSetFlag1222Off(ctx);
        mark = 1;
    } else {
        DmSetFlag1222Off(ctx);
    }
    // A refused code is deleted as well, so the file does not keep offering it.
    if (code.present) DeleteKey(file, section, u"SetUserCode");
    ctx->state->batchUserCodeMark = mark;
    if (changed) *changed = mark;
    return 1;
}

int InstApplyBatchUserIds(LPCWSTR file, LPCWSTR section, SettingsContext* ctx) {
    if (!ctx || !ctx->state || !file || !section) return 0;
    // A reference into the state: each bit set below is at once visible to whoever reads
    // batchAuthRecord later.
    BYTE& record = ctx->state->batchAuthRecord;
    record = 0;
    DWORD mask = 0;
    // any records that a key was there, even if its value was refused; modeGiven records an
    // explicit "0" or "1", which needs a hand-over mark although it adds nothing to mask.
    bool any = false, modeGiven = false;

    Value id = ReadKey(file, section, u"SetUserID");
    if (id.present) {
        any = true;
        if (IsPlainName(id.view(), kUserIdBytes)) {
            SetText(ctx, QDV_qdmUserID, id.text);
            mask |= JC_MASK_USER_ID;
        }
        DeleteKey(file, section, u"SetUserID");
    }
    Value owner = ReadKey(file, section, u"SetOwnerID");
    if (owner.present) {
        any = true;
        // Unlike the user id, the owner may hold any characters, spaces included; just its length
        // in bytes is limited, and an empty value does not clear it.
        if (!owner.empty() && AnsiBytes(owner.view()) <= kOwnerBytes) {
            SetText(ctx, QDV_qdmOwnerName, owner.text);
            mask |= JC_MASK_OWNER_NAME;
        }
        DeleteKey(file, section, u"SetOwnerID");
    }

    // With the feature off, the authentication keys are neither applied nor deleted, and they do
    // not count towards the result.
    if (StgIsFeatureOn(ctx, STG_FEATURE_USER_AUTHENTICATION, 0)) {
        Value key = ReadKey(file, section, u"SetAuthenticationNetworkKey");
        if (key.present) {
            any = true;
            const AuthText network = {QDV_wdmAuthenticationNetworkKey, kNetworkKeyBytes,
                                      INST_AUTH_MODE | INST_AUTH_SECURE_MODE | INST_AUTH_KEY_SET,
                                      INST_AUTH_KEY_CLEARED, JC_MASK_NETWORK_KEY};
            ApplyAuthText(ctx, key, network, record, mask);
            // The order of the four blocks sets their precedence. A network key switches both
            // modes on and deletes their keys, so the reads further down find them missing and
            // cannot switch the modes off again.
            StgSetItemValue(ctx, QDV_qdmPrnFuncAuthenticationSecureMode, 1);
            StgSetItemValue(ctx, QDV_qdmPrnFuncAuthenticationMode, 1);
            DeleteKey(file, section, u"SetAuthenticationSecureMode");
            DeleteKey(file, section, u"SetAuthenticationMode");
            // The key must not stay readable in the file, not even in a stale copy.
            CmnIniWriteString(section, u"SetAuthenticationNetworkKey", u" ", file);
            DeleteKey(file, section, u"SetAuthenticationNetworkKey");
        }
        Value secure = ReadKey(file, section, u"SetAuthenticationSecureMode");
        if (secure.present) {
            any = true;
            // An empty value switches the secure mode off like "0", but does not set modeGiven, so
            // by itself it causes no hand-over mark.
            int number = secure.empty() ? 0 : ZeroOrOne(secure.view());
            if (number >= 0) {
                StgSetItemValue(ctx, QDV_qdmPrnFuncAuthenticationSecureMode, DWORD(number));
                record |= INST_AUTH_MODE | INST_AUTH_SECURE_MODE;
                if (!secure.empty()) modeGiven = true;
            }
            // Secure mode is a refinement of the authentication mode, so the latter is on even for
            // "0", and its own key is dropped before the last block can read it.
            StgSetItemValue(ctx, QDV_qdmPrnFuncAuthenticationMode, 1);
            DeleteKey(file, section, u"SetAuthenticationMode");
            DeleteKey(file, section, u"SetAuthenticationSecureMode");
        }
        Value name = ReadKey(file, section, u"SetAuthenticationUserName");
        if (name.present) {
            any = true;
            const AuthText user = {QDV_wdmAuthenticationUserName, kUserNameBytes, INST_AUTH_MODE | INST_AUTH_NAME_SET,
                                   INST_AUTH_NAME_CLEARED, JC_MASK_AUTH_USER_NAME};
            ApplyAuthText(ctx, name, user, record, mask);
            StgSetItemValue(ctx, QDV_qdmPrnFuncAuthenticationMode, 1);
            // Deleted here for the same reason: "SetAuthenticationMode" = "0" next to a user name
            // has no effect.
            DeleteKey(file, section, u"SetAuthenticationMode");
            DeleteKey(file, section, u"SetAuthenticationUserName");
        }
        // Reached with a value just when none of the three keys above was present, as each of them
        // deletes this one.
        Value mode = ReadKey(file, section, u"SetAuthenticationMode");
        if (mode.present) {
            any = true;
            int number = mode.empty() ? 0 : ZeroOrOne(mode.view());
            if (number >= 0) StgSetItemValue(ctx, QDV_qdmPrnFuncAuthenticationMode, DWORD(number));
            if (number >= 0 && !mode.empty()) {
                record |= INST_AUTH_MODE;
                modeGiven = true;
            }
            DeleteKey(file, section, u"SetAuthenticationMode");
        }
    }

    if (mask || modeGiven) {
        // Cleared values take their own way to job control and leave the mask, so HandOver below
        // does not also save them to printer data. A cleared key is written as an empty item, a
        // cleared name sent as an event.
        if (mask & JC_MASK_NETWORK_KEY && record & INST_AUTH_KEY_CLEARED) {
            SetText(ctx, QDV_wdmAuthenticationNetworkKey, u"");
            JcWriteItems(ctx, JC_MASK_NETWORK_KEY);
            mask &= ~JC_MASK_NETWORK_KEY;
        }
        if (mask & JC_MASK_AUTH_USER_NAME && record & INST_AUTH_NAME_CLEARED) {
            JcSendEvent(ctx, JC_TYPE_AUTH_USER_NAME);
            mask &= ~JC_MASK_AUTH_USER_NAME;
        }
        // The mask can be empty by now, after clearing alone or with just a mode given; the mark
        // below is still set then.
        if (mask) HandOver(ctx, mask);
        MarkHandOver(ctx);
    }
    return any ? 1 : 0;
}

int InstApplySpoolFolder(LPCWSTR file, LPCWSTR section, SettingsContext* ctx) {
    if (!ctx || !file || !section || !file[0] || !CmnFileExists(file)) return 1;
    Value folder = ReadKey(file, section, u"SpoolDirectory");
    WCHAR all[32] = {};
    CmnIniGetString(section, u"SpoolDirectoryAll", u"OFF", all, 32, file);
    // The comparison is exact: "on" or "1" counts as off, and the folder then goes to this
    // printer's data alone.
    bool forAll = lstrcmpW(all, u"ON") == 0;
    if (folder.present) {
        if (folder.empty()) {
            // An empty value without "ON" changes nothing, yet its key is deleted below like any
            // other.
            if (forAll) InstWriteDrvRegistryValue(u"SpoolDirectory", u"", sizeof(WCHAR));
        } else if (folder.view().size() < kFolderChars) {
            WCHAR path[kFolderChars];
            lstrcpynW(path, folder.text, kFolderChars);
            size_t length = 0;
            // The order matters: the variables are expanded first, then the real folder is tested,
            // and length is assigned in the last condition, so it is valid inside the block.
            if (ExpandFolder(path) && InstIsUsableSpoolFolder(path) &&
                (length = size_t(lstrlenW(path))) + kSpoolFolderRoom < kFolderChars) {
                // The terminator is included in the size, for the registry and for printer data
                // alike.
                DWORD bytes = DWORD(length + 1) * sizeof(WCHAR);
                if (forAll)
                    InstWriteDrvRegistryValue(u"SpoolDirectory", path, bytes);
                else
                    CmnSetPrinterDataTyped(ctx->printer, path, bytes, REG_SZ, u"SpoolDirectory");
            }
        }
        InstIniWriteKeepTime(section, u"SpoolDirectory", nullptr, file);
    }
    // Read again with "*", because the first read's default "OFF" cannot tell a missing key from
    // one that says "OFF". Four characters are enough, as a longer text cut to three still differs
    // from "*".
    WCHAR probe[4];
    if (CmnIniGetString(section, u"SpoolDirectoryAll", kMissing, probe, 4, file) && lstrcmpW(probe, kMissing) != 0)
        InstIniWriteKeepTime(section, u"SpoolDirectoryAll", nullptr, file);
    return 1;
}
