// The rules a settings file carries for itself: the drivers it is not for ("disable"),
// the option conditions of the model it needs ("condition"), and the printer setting
// that refuses companion files; the copy of those sections when a settings file is
// rewritten, the names of the companion files, and the section finder of INI texts
// held in memory.
#include <cstring>
#include <cstdio>
#include <string_view>

#include "common/persist/persist.h"
#include "common/settings/settings.h"
#include "common/system/cmn_ini_hold_internal.h"
#include "common/system/system_internal.h"
#include "data/item_ids.h"

namespace {

constexpr DWORD kRuleCch = CMN_PATH_CCH + 1;
// A rule converted to ANSI: every character may take two bytes.
constexpr int kRuleBytes = 2 * int(kRuleCch);
constexpr DWORD kSectionCch = 30720;
constexpr int kNoVersion = 0xffff;
constexpr DWORD kUserListSection = 0x2000;
constexpr DWORD kFlagQsd = 0x4;
constexpr DWORD kFlagQsq = 0x10;
constexpr DWORD kFlagCheckRules = 0x40;

bool Blank(char c) { return c == ' ' || c == '\t'; }

// The option node that a settings file's conditions name options of.
struct ConditionNode {
    SettingsContext* ctx;
    const BYTE* node;
};

int OptionDisabled(LPCSTR name, void* data) {
    auto* bound = static_cast<ConditionNode*>(data);
    const ValueSymbol* symbol = StgFindValueSymbolByName(name);
    if (!symbol) return -1;
    return MdlIsOptionDisabled(bound->node, SHORT(symbol->code), bound->ctx) ? 1 : 0;
}

// The bytes of a settings file as they are now, read through the handle of the file
// judged (CmnReadWholeFile); null when it cannot be read whole.
struct RawFile {
    LPSTR bytes = nullptr;
    LPCSTR view = nullptr;  // the bytes to look at: the file's, or others given
    DWORD size = 0;
    explicit RawFile(LPCWSTR path) {
        if (!path) return;
        bytes = CmnReadWholeFile(path, &size, 0x7ffffff0u);
        if (!bytes) size = 0;
        view = bytes;
    }
    ~RawFile() {
        if (bytes) GlobalFree(bytes);
    }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;
};

// The key line of a section in the bytes whose name is the key, trimmed as the profile
// functions trim it: 1 when it reads exactly key "=" value, 0 when there is none, -1
// when the section holds the key otherwise.
int KeyLineIn(LPCSTR section, LPCSTR sectionEnd, LPCSTR key, LPCSTR value) {
    const size_t keyLength = strlen(key), valueLength = strlen(value);
    for (LPCSTR p = section; p < sectionEnd;) {
        LPCSTR lineEnd = p;
        while (lineEnd < sectionEnd && *lineEnd != '\r') ++lineEnd;
        LPCSTR from = p;
        while (from < lineEnd && (*from == ' ' || *from == '\t')) ++from;
        if (size_t(lineEnd - from) >= keyLength && _strnicmp(from, key, keyLength) == 0) {
            LPCSTR rest = from + keyLength;
            while (rest < lineEnd && (*rest == ' ' || *rest == '\t')) ++rest;
            if (rest == lineEnd || *rest == '=') {
                bool exact = from == p && rest == p + keyLength && size_t(lineEnd - rest) == valueLength + 1 &&
                             memcmp(rest + 1, value, valueLength) == 0;
                return exact ? 1 : -1;
            }
        }
        p = lineEnd + 2;
    }
    return 0;
}

// The key written into the section first in the file, as the profile functions write
// it, in one rewrite of the bytes and without the profile functions reading the whole
// file: done where the bytes show what the profile write would do (7-bit text with
// CR LF lines, the section first with its header as written, a section not ending in
// blank lines). Elsewhere the profile functions write it.
void WriteFirstSectionKey(SettingsContext* ctx, CmnIniFileHold* held, LPCWSTR path, LPCWSTR section, LPCWSTR key,
                          LPCWSTR value) {
    WCHAR clean[STG_PRINTER_NAME_CCH];
    lstrcpynW(clean, section, STG_PRINTER_NAME_CCH);
    CmnCleanSectionName(clean);
    // Fixed buffers: set-up reaches this from the driver's exports, where nothing may throw.
    char sectionA[2 * kRuleCch], keyA[2 * kRuleCch], valueA[2 * kRuleCch];
    CmnWideToAnsi(sectionA, clean, int(sizeof sectionA));
    CmnWideToAnsi(keyA, key, int(sizeof keyA));
    CmnWideToAnsi(valueA, value, int(sizeof valueA));
    char headerText[sizeof sectionA + 4], lineText[sizeof keyA + sizeof valueA + 4];
    const std::string_view header(headerText, size_t(snprintf(headerText, sizeof headerText, "[%s]\r\n", sectionA)));
    const std::string_view line(lineText,
                                size_t(snprintf(lineText, sizeof lineText, "%s=%s\r\n", keyA, valueA)));
    bool raw = false;
    {
        // The bytes held are the file's: read again only when there is no hold.
        RawFile file(held->bytes() ? nullptr : path);
        if (held->bytes()) {
            file.view = held->bytes();
            file.size = held->size();
        }
        DWORD begin = 0, end = 0;
        const BOOL canonical =
            held->bytes() ? held->BytesAreCanonical() : CmnIniBytesAreCanonical(file.view, file.size);
        if (file.view && canonical &&
            CmnIniBytesAreCanonical(header.data(), DWORD(header.size())) &&
            CmnIniBytesAreCanonical(line.data(), DWORD(line.size())) &&
            CmnIniLocateSection(file.view, file.size, clean, &begin, &end) && begin == 0 &&
            file.size >= header.size() && memcmp(file.view, header.data(), header.size()) == 0) {
            LPCSTR body = file.view + header.size();
            LPCSTR bodyEnd = file.view + end;
            // A line that the profile functions read as a header: the section ends there for them.
            bool innerHeader = false;
            for (LPCSTR p = body; p < bodyEnd; p = static_cast<LPCSTR>(memchr(p, '\n', size_t(bodyEnd - p))) + 1) {
                while (*p == ' ' || *p == '\t') ++p;
                if (*p == '[') innerHeader = true;
            }
            // A blank last line: the profile write would put the key in front of it.
            bool blankLast = false;
            if (bodyEnd > body) {
                LPCSTR last = bodyEnd - 2;
                while (last > body && last[-1] != '\n') --last;
                LPCSTR c = last;
                while (c < bodyEnd - 2 && (*c == ' ' || *c == '\t')) ++c;
                blankLast = c == bodyEnd - 2;
            }
            int found = KeyLineIn(body, bodyEnd, keyA, valueA);
            if (found == 1) return;  // already there as it would be written
            raw = found == 0 && !blankLast && !innerHeader;
        }
    }
    if (raw && CmnIniFileMergeSection(ctx, path, clean, line.data(), DWORD(line.size()))) return;
    // The profile functions read the file on disk: what is held goes there first.
    held->Commit();
    CmnIniWriteString(section, key, value, path);
}

}  // namespace

int CmnParseConditionTerm(LPCSTR text, LPSTR name, DWORD nameCapacity, int32_t* negate, int32_t* andNext) {
    if (!text || !name || nameCapacity == 0 || !negate || !andNext) return 0;
    name[0] = 0;
    *negate = 0;
    *andNext = 0;
    int n = 0;
    while (Blank(text[n])) ++n;
    if (text[n] == '!') {
        *negate = 1;
        ++n;
    }
    if (!text[n]) return n;
    DWORD length = 0;
    for (; text[n] && !Blank(text[n]) && text[n] != '|' && text[n] != '&'; ++n) {
        // A name longer than the buffer matches no symbol: it is consumed and cut.
        if (length + 1 < nameCapacity) name[length++] = text[n];
    }
    name[length] = 0;
    while (Blank(text[n])) ++n;
    if (text[n] == '|' || text[n] == '&') {
        *andNext = text[n] == '&' ? 1 : 0;
        ++n;
    }
    return n;
}

// Left to right without precedence: A | B & C is (A or B) and C.
int CmnEvalConditionText(LPCSTR text, CmnConditionTermTest test, void* data) {
    if (!text || !test) return 0;
    int value = 0;
    bool first = true;
    bool orBefore = false;
    char name[kRuleBytes];
    for (int at = 0;;) {
        int32_t negate = 0, andNext = 0;
        int used = CmnParseConditionTerm(text + at, name, sizeof name, &negate, &andNext);
        if (used <= 0 || !name[0]) break;
        at += used;
        bool passOver = !first && value == 1 && orBefore;
        first = false;
        orBefore = andNext == 0;
        if (passOver) continue;
        int disabled = test(name, data);
        // A name that is not an option is false, with or without "!".
        value = disabled < 0 ? 0 : (disabled != 0) != (negate != 0) ? 1 : 0;
        if (value == 0 && andNext) return 0;
    }
    return value;
}

int CmnEvalFileRules(LPCWSTR path, CmnConditionTermTest test, void* data) {
    WCHAR wide[kRuleCch];
    char ansi[kRuleBytes];
    WCHAR key[24];
    int result = 1;
    for (int group = 0; group <= 9 && result == 1; ++group) {
        for (int alternative = 0; alternative <= 9; ++alternative) {
            wsprintfW(key, u"ConditionOption%d_%d", group, alternative);
            CmnIniGetString(u"condition", key, u"", wide, kRuleCch, path);
            // The first missing alternative ends the group: held, or failed.
            if (!wide[0]) {
                if (result == 0) return 0;
                break;
            }
            CmnWideToAnsi(ansi, wide, kRuleBytes);
            result = CmnEvalConditionText(ansi, test, data);
            if (result == 1) break;
            if (alternative == 9) return 0;
        }
    }
    return result;
}

int CmnEvalFileConditions(LPCWSTR path, SettingsContext* ctx) {
    if (!path) return 1;
    const ItemSymbol* symbol = StgFindSymbol("QDV_ConditionOption");
    if (!symbol) return 1;
    ConditionNode bound{ctx, MdlGetNodeByKey(SHORT(symbol->key), ctx)};
    if (!bound.node) return 1;
    return CmnEvalFileRules(path, &OptionDisabled, &bound);
}

int CmnIsFileEnabledForDriver(LPCWSTR path, SettingsContext* ctx) {
    LPCWSTR driver = CmnGetDriverName(ctx);
    if (!path || !driver || !driver[0]) return 1;
    return CmnIniGetInt(u"disable", driver, 0, path) != 0 ? 0 : 1;
}

int CmnIsFileAllowedForModel(LPCWSTR path, SettingsContext* ctx) {
    if (StgGetItemValue(ctx, QDV_qdmFunc2SelectTintBlockUI, nullptr) == 0) return 1;
    int length = 0;
    LPCWSTR extension = CmnGetFileExtension(path, &length);
    if (!extension || length == 0) return 0;
    LPCWSTR section = nullptr;
    if (lstrcmpW(extension, u"qsr") == 0) {
        section = PrsGetListSection(ctx);
    } else if (lstrcmpW(extension, u"qsd") == 0) {
        section = StgCopyLanguageCode(ctx);
    } else {
        return 0;
    }
    LPCWSTR key = StgGetItemKeyName(ctx, QDV_qdmFuncSelectWaterMark);
    if (!section || !key || !key[0]) return 0;
    return CmnIniGetInt(section, key, 0, path) == 0 ? 1 : 0;
}

CmnFileRule CmnCheckSettingsFile(LPCWSTR path, SettingsContext* ctx) {
    if (!CmnIsFileEnabledForDriver(path, ctx)) return CMN_FILE_NOT_FOR_DRIVER;
    if (!CmnEvalFileConditions(path, ctx)) return CMN_FILE_CONDITIONS_FAIL;
    if (!CmnIsFileAllowedForModel(path, ctx)) return CMN_FILE_NOT_FOR_MODEL;
    return CMN_FILE_PASSES;
}

int CmnAddSettingsFileEntry(void*, LPCWSTR path, LPCWSTR name, LPCWSTR comment, DWORD flags, SettingsContext* ctx) {
    if (!path) return 0;
    if ((flags & kFlagCheckRules) && CmnCheckSettingsFile(path, ctx) != CMN_FILE_PASSES) return 0;
    if (!name || !name[0]) {
        name = u"NoName";
    } else if (!comment) {
        comment = u"";
    }
    return PrsAddPresetListEntry(ctx, path, name, comment) ? 1 : 0;
}

int CmnHasQstVersion(LPCWSTR path, SettingsContext* ctx) {
    LPCWSTR section = CmnGetPrinterName(ctx);
    if (!path || !section) return 0;
    return int(CmnIniGetInt(section, u"QstVersion", kNoVersion, path)) != kNoVersion ? 1 : 0;
}

int CmnCopyRuleSections(LPCWSTR target, LPCWSTR source, DWORD flags, SettingsContext* ctx) {
    if (!target || !source || !ctx) return 0;
    // A source that is not there has nothing to give: the target stays as it is.
    if (GetFileAttributesW(source) == INVALID_FILE_ATTRIBUTES) return 0;
    auto* text = static_cast<LPWSTR>(StgAllocZero(kSectionCch * sizeof(WCHAR)));
    if (!text) return 0;
    // The target, which holds a section for every printer, is read once and written
    // once: the section rewrites below work on the bytes held.
    // The target's sections are looked for in its bytes, while they are read: the
    // profile functions would read the whole file to delete a section it does not have.
    const LPCWSTR ruleSections[] = {u"condition", u"disable"};
    CmnIniFileHold held(ctx, target, ruleSections, 2);
    bool profileWrites = false;
    // Both names at once; the profile writes below change no header of the other.
    const DWORD present = held.bytes() ? held.SectionsPresent() : 3u;
    for (int i = 0; i < 2; ++i) {
        const LPCWSTR section = ruleSections[i];
        if (present & (DWORD(1) << i)) {
            CmnIniWriteString(section, nullptr, nullptr, target);
            profileWrites = true;
        }
        if (CmnIniGetSection(section, text, kSectionCch, source) != 0) {
            CmnIniSettleWrites(target);
            CmnFolderHold hold;
            if (CmnHoldFolderOf(target, &hold)) WritePrivateProfileSectionW(section, text, target);
            WritePrivateProfileStringW(nullptr, nullptr, nullptr, target);
            profileWrites = true;
        }
    }
    if (profileWrites) held.Reload();
    StgPushHistory(ctx);
    // The target is written only from settings the source really gave; otherwise it
    // would receive the context's own settings in place of its own.
    if (PrsLoadSettingsIni(ctx->printer, source, flags | kUserListSection, ctx) &&
        StgGetLastStatus(ctx) == PRS_STATUS_DONE) {
        PrsSaveSettingsIni(ctx->printer, target, flags | kUserListSection, ctx);
    }
    WCHAR readOnly[kRuleCch];
    LPCWSTR language = StgCopyLanguageCode(ctx);
    LPCWSTR printer = CmnGetPrinterName(ctx);
    if (language && printer) {
        CmnIniGetString(language, u"Readonly", u"", readOnly, kRuleCch, source);
        if (readOnly[0]) WriteFirstSectionKey(ctx, &held, target, printer, u"Readonly", readOnly);
    }
    held.Commit();
    StgPopHistory(ctx, 1);
    StgFree(text);
    return 1;
}

BOOL CmnGetQsrPathInSettingsFolder(LPWSTR dst, LPCWSTR name, DWORD capacity, SettingsContext* ctx) {
    return CmnBuildQsrPath(dst, name, capacity, ctx);
}

BOOL CmnGetQsqPathInDriverDir(LPWSTR dst, LPCWSTR name, DWORD capacity, SettingsContext* ctx) {
    return CmnGetQsdQsqPathInDriverDir(dst, name, capacity, kFlagQsq, ctx);
}

BOOL CmnGetQsdQsqPathInDriverDir(LPWSTR dst, LPCWSTR name, DWORD capacity, DWORD flags, SettingsContext* ctx) {
    if (!dst || !name) return FALSE;
    if (capacity == 0) return FALSE;
    WCHAR path[CMN_PATH_CCH];
    LPCWSTR folder = CmnGetDriverDir(ctx);
    if (!folder || !folder[0] ||
        !cmn::PathWriter(path, CMN_PATH_CCH).Add(cmn::View(folder)).Add(cmn::View(CmnGetFileNamePart(name))).Finish()) {
        dst[0] = 0;
        return FALSE;
    }
    LPCWSTR extension = (flags & kFlagQsd) ? u"qsd" : (flags & kFlagQsq) ? u"qsq" : nullptr;
    if (extension) return CmnChangeExtension(dst, path, extension, capacity);
    return cmn::CopyFits(dst, capacity, cmn::View(path)) ? TRUE : FALSE;
}

BOOL CmnChangeExtToQsd(LPWSTR dst, LPCWSTR source, DWORD capacity) {
    return CmnChangeExtension(dst, source, u"qsd", capacity);
}

LPCSTR CmnFindIniImageSection(LPCSTR name, LPCSTR text, int32_t length, int32_t* sectionLength) {
    if (!name || !text || length <= 0) return nullptr;
    int32_t n = 0;
    while (name[n]) ++n;
    // A line ends behind its line feed, or behind the terminating zero.
    auto lineEnd = [&](int32_t at) {
        while (at < length && text[at] && text[at] != '\n') ++at;
        return at < length ? at + 1 : length;
    };
    for (int32_t at = 0; at < length; at = lineEnd(at)) {
        if (length - at < n + 2 || text[at] != '[' || _strnicmp(text + at + 1, name, size_t(n)) != 0 ||
            text[at + 1 + n] != ']')
            continue;
        if (sectionLength) {
            int32_t end = lineEnd(at + n + 2);
            while (end < length && text[end] != '[' && text[end - 1]) end = lineEnd(end);
            *sectionLength = end - at;
        }
        return text + at;
    }
    return nullptr;
}
