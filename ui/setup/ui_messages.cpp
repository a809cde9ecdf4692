// Message boxes composed from the UI resource module's strings, the system error box
// and the waiting dialog.
#include "ui/setup/ui_messages.h"

#include "common/system/system.h"
#include "data/dialog_ids.h"

namespace {

constexpr int kMessageCch = 1024;      // the message string, terminator included
constexpr int kCaptionCch = 261;
constexpr uint64_t kSpareBytes = 2048;  // each buffer holds the inserts and this much more
constexpr uint64_t kMaxBufferBytes = 0x10000000;
constexpr int kNumberSlots = 8;  // a format gets at most this many numbers
constexpr DWORD kUserDefaultLanguage = 0x400;
// Why the driver did not use a folder or file of the printer's settings, each with the
// entry's path as its insert: a link, a second name of a file, no file at all.
constexpr WORD kRefusedLink = 10098;
constexpr WORD kRefusedSecondName = 10099;
constexpr WORD kRefusedNoFile = 10102;

size_t Length(LPCWSTR s) {
    size_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

// Text built into a buffer of cch characters: what does not fit is cut.
struct TextBuilder {
    LPWSTR buf;
    size_t cch;
    size_t len = 0;
    TextBuilder(LPWSTR b, size_t c) : buf(b), cch(c) { buf[0] = 0; }
    void Put(WCHAR c) {
        if (len + 1 >= cch) return;
        buf[len++] = c;
        buf[len] = 0;
    }
    void Append(LPCWSTR s) {
        for (; s && *s; ++s) Put(*s);
    }
};

constexpr WCHAR kBlankLine[] = u"\r\n\r\n";

// The one conversion of the format language at p (after its '%'), stepped over: the
// type letter, or 0 when the conversion takes an argument from "*" or is cut off.
// wide: a 64-bit size; ansi: an ANSI text.
WCHAR NextConversion(LPCWSTR& p, bool* wide, bool* ansi) {
    while (*p == u'-' || *p == u'0') ++p;
    if (*p == u'*') return 0;
    while (*p >= u'0' && *p <= u'9') ++p;
    if (*p == u'.') {
        ++p;
        if (*p == u'*') return 0;
        while (*p >= u'0' && *p <= u'9') ++p;
    }
    bool shortSize = false;
    *wide = false;
    if (*p == u'h') {
        shortSize = true;
        ++p;
    } else if (*p == u'l') {
        ++p;
    } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
        *wide = true;
        p += 3;
    }
    WCHAR type = *p;
    *ansi = (type == u'S') != shortSize;
    return type;
}

// Whether the inserts serve every conversion of the format: one UTF-16 text for a
// string insert; at most eight 32-bit numbers for numbers. A format that asks for
// anything else is not used as one (formatting it would read what was never passed).
bool FormatServes(LPCWSTR format, WORD kind) {
    int strings = 0, numbers = 0;
    for (LPCWSTR p = format; *p; ++p) {
        if (*p != u'%') continue;
        ++p;
        if (*p == u'%') continue;
        bool wide = false, ansi = false;
        WCHAR type = NextConversion(p, &wide, &ansi);
        switch (type) {
        case u's':
        case u'S':
            if (kind != UI_INSERT_STRING || ansi || ++strings > 1) return false;
            break;
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X':
        case u'c':
            if (kind != UI_INSERT_NUMBERS || wide || ++numbers > kNumberSlots) return false;
            break;
        default:
            return false;
        }
    }
    return true;
}

// The decorated message as a format: what decoration added to the loaded string (a
// tray name, a media name, a feature module's text) has its '%' doubled, so that only
// the resource's own text formats.
void EscapeDecoration(LPCWSTR loaded, LPCWSTR decorated, TextBuilder* out) {
    size_t same = 0;
    while (loaded[same] && loaded[same] == decorated[same]) ++same;
    for (size_t i = 0; decorated[i]; ++i) {
        if (i >= same && decorated[i] == u'%') out->Put(u'%');
        out->Put(decorated[i]);
    }
}

// The format with eight numbers; slots without a number hold 0, so that no
// conversion reads past the numbers.
void FormatNumbers(LPCWSTR format, const int (&n)[kNumberSlots], LPWSTR out, int cch) {
    wnsprintfW(out, cch, format, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
}

// The message formatted with the request's inserts into out; the decorated text as it
// stands when the format is not one the inserts serve.
void FormatMessageText(const MessageRequest* r, LPCWSTR format, LPCWSTR decorated, LPWSTR out, int cch) {
    if (!FormatServes(format, r->insertKind)) {
        lstrcpynW(out, decorated, cch);
        return;
    }
    if (r->insertKind == UI_INSERT_STRING) {
        wnsprintfW(out, cch, format, static_cast<LPCWSTR>(r->insert));
        return;
    }
    // Numbers are widened from 16 bits; a count above eight formats the first only.
    const WORD* values = static_cast<const WORD*>(r->insert);
    int count = r->insertCount > kNumberSlots ? 1 : r->insertCount;
    int n[kNumberSlots] = {};
    for (int i = 0; i < count; ++i) n[i] = values[i];
    FormatNumbers(format, n, out, cch);
}

// Whether a text has a character a reader sees (not only blanks and line ends).
bool HasWords(LPCWSTR text) {
    for (; text && *text; ++text)
        if (*text != u' ' && *text != u'\t' && *text != u'\r' && *text != u'\n') return true;
    return false;
}

// What a box of the type answers when it is not shown: what Esc gives (OK for an OK
// box, Cancel where there is one), else the button that declines.
int UnshownAnswer(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OK:
        return IDOK;
    case MB_YESNO:
        return IDNO;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDCANCEL;
    }
}

int ShowStandardBox(SettingsContext* ctx, HWND owner, UINT messageId, UINT style, UINT extraStyle, LPCWSTR text) {
    MessageRequest r{};
    r.messageId = WORD(messageId);
    r.style = WORD(style);
    r.extraStyle = WORD(extraStyle);
    r.insertKind = UI_INSERT_STRING;
    r.insert = text;
    return UiComposeMessage(ctx, &r, owner ? owner : GetActiveWindow());
}

}  // namespace

int UiMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    if (!HasWords(text)) return UnshownAnswer(type);
    return MessageBoxW(owner, text, caption, type);
}

int UiComposeMessage(SettingsContext* ctx, const MessageRequest* r, HWND owner) {
    if (!ctx || !r || (r->insert && r->insertKind == 0) || (r->insertKind == UI_INSERT_NUMBERS && r->insertCount == 0))
        return 0;
    bool formatted = r->insert && (r->insertKind == UI_INSERT_STRING || r->insertKind == UI_INSERT_NUMBERS);

    // Every buffer holds the texts of the request and 2,048 bytes more.
    uint64_t sum = 0;
    if (r->leading) sum += Length(r->leading) * 2 + 2;
    if (formatted && r->insertKind == UI_INSERT_STRING) sum += Length(static_cast<LPCWSTR>(r->insert)) * 2 + 2;
    if (formatted && r->insertKind == UI_INSERT_NUMBERS) sum += uint64_t(r->insertCount) * 32;
    if (r->trailing) sum += Length(r->trailing) * 2 + 2;
    uint64_t bytes = sum + kSpareBytes;
    if (bytes > kMaxBufferBytes) return 0;
    CmnGlobalBlock textBlock(GlobalAlloc(GPTR, SIZE_T(bytes)));
    CmnGlobalBlock workBlock(GlobalAlloc(GPTR, SIZE_T(bytes)));
    CmnGlobalBlock messageBlock(GlobalAlloc(GPTR, SIZE_T(bytes)));
    auto* text = textBlock.As<WCHAR>();
    auto* work = workBlock.As<WCHAR>();
    auto* message = messageBlock.As<WCHAR>();
    if (!text || !work || !message) return 0;
    const int cch = int(bytes / sizeof(WCHAR));

    WCHAR caption[kCaptionCch] = {};
    if (r->captionId)
        StgLoadUiString(ctx, r->captionId, caption, kCaptionCch, 0);
    else
        lstrcpynW(caption, CmnGetPrinterName(ctx), kCaptionCch);

    // The message: loaded, decorated, and formatted when the request has inserts.
    const int messageCch = cch < kMessageCch ? cch : kMessageCch;
    StgLoadUiString(ctx, r->messageId, message, messageCch, 0);
    lstrcpynW(work, message, messageCch);
    StgDecorateUiString(ctx, r->messageId, work, messageCch);
    if (formatted) {
        TextBuilder format(text, size_t(cch));
        EscapeDecoration(message, work, &format);
        FormatMessageText(r, text, work, message, cch);
    } else {
        lstrcpynW(message, work, cch);
    }

    TextBuilder out(text, size_t(cch));
    if (r->leading) {
        out.Append(r->leading);
        out.Append(kBlankLine);
    }
    out.Append(message);
    if (r->trailing) {
        out.Append(kBlankLine);
        out.Append(r->trailing);
        out.Append(kBlankLine);
    }
    return UiMessageBox(owner, text, caption, UINT(r->style) | UINT(r->extraStyle));
}

void UiFormatDecoratedNumbers(LPCWSTR loaded, LPCWSTR decorated, const int* numbers, int count, LPWSTR out,
                              int cch) {
    if (!out || cch < 1) return;
    out[0] = 0;
    if (!loaded || !decorated) return;
    CmnGlobalBlock formatBlock(GlobalAlloc(GPTR, SIZE_T(cch) * sizeof(WCHAR)));
    auto* format = formatBlock.As<WCHAR>();
    if (!format) {
        lstrcpynW(out, decorated, cch);
        return;
    }
    TextBuilder escaped(format, size_t(cch));
    EscapeDecoration(loaded, decorated, &escaped);
    if (!FormatServes(format, UI_INSERT_NUMBERS)) {
        lstrcpynW(out, decorated, cch);
        return;
    }
    int n[kNumberSlots] = {};
    for (int i = 0; numbers && i < count && i < kNumberSlots; ++i) n[i] = numbers[i];
    FormatNumbers(format, n, out, cch);
}

int UiShowWarningBox(SettingsContext* ctx, HWND owner, UINT messageId, UINT extraStyle) {
    return ShowStandardBox(ctx, owner, messageId, MB_ICONWARNING, extraStyle, nullptr);
}

bool UiTellRefusals(SettingsContext* ctx, HWND owner, UINT leadingId) {
    if (!ctx || !ctx->state) return false;
    DWORD why = 0;
    const DWORD refusals = CmnFileRefusals(&why);
    if (refusals == ctx->state->refusalsTold) return false;
    ctx->state->refusalsTold = refusals;
    // What the sheet told once is not told again; a save it stopped is, with what was not
    // saved.
    DWORD key = 2166136261u ^ why;
    for (LPCWSTR c = CmnLastRefusedEntry(); *c; ++c) key = (key ^ DWORD(*c)) * 16777619u;
    if (!key) key = 1;
    const bool toldAlready = ctx->state->refusalToldKey == key;
    ctx->state->refusalToldKey = key;
    if (toldAlready && !leadingId) return false;
    WCHAR leading[kMessageCch] = {};
    if (leadingId) StgLoadUiString(ctx, leadingId, leading, kMessageCch, 0);
    MessageRequest request{};
    request.messageId = WORD(why == ERROR_CANT_RESOLVE_FILENAME ? kRefusedSecondName
                             : why == ERROR_CANT_ACCESS_FILE    ? kRefusedNoFile
                                                                : kRefusedLink);
    request.style = MB_ICONWARNING;
    request.leading = leading[0] ? leading : nullptr;
    request.insertKind = UI_INSERT_STRING;
    request.insert = CmnLastRefusedEntry();
    UiComposeMessage(ctx, &request, owner);
    return true;
}

int UiShowWarningInsert0(SettingsContext* ctx, HWND owner, UINT messageId) {
    return UiShowWarningBox(ctx, owner, messageId, 0);
}

int UiShowWarningInsert1(SettingsContext* ctx, HWND owner, UINT messageId) {
    return UiShowWarningBox(ctx, owner, messageId, MB_OKCANCEL);
}

void UiWarningWithTextService(SettingsContext* ctx, HWND owner, UINT messageId, LPCWSTR text) {
    ShowStandardBox(ctx, owner, messageId, MB_ICONWARNING, 0, text);
}

int UiShowMessageWithNumber(SettingsContext* ctx, HWND owner, UINT messageId, UINT style, UINT extraStyle) {
    return ShowStandardBox(ctx, owner, messageId, style, extraStyle, nullptr);
}

int UiShowSystemError(SettingsContext* ctx, DWORD errorCode, HWND owner) {
    LPWSTR text = nullptr;
    DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER;
    if (FormatMessageW(flags, nullptr, errorCode, kUserDefaultLanguage, reinterpret_cast<LPWSTR>(&text), 0, nullptr) &&
        text)
        UiMessageBox(owner, text, CmnGetPrinterName(ctx), MB_ICONWARNING);
    if (text) LocalFree(text);
    return 1;
}

HWND UiShowWaitDialog(SettingsContext* ctx, HWND, UINT messageId) {
    HMODULE module = StgLoadUiResourceDll(ctx);
    if (!module || !ctx->state) return nullptr;
    HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(DLGID_DLG_STATUS), GetActiveWindow(), nullptr, 0);
    if (!dialog) return nullptr;
    LPWSTR text = ctx->state->text;
    StgLoadUiString(ctx, messageId, text, STG_TEXT_CCH, 1);
    SetDlgItemTextW(dialog, CTLID_DLG_STATUS_01, text);
    SetWindowTextW(dialog, CmnGetPrinterName(ctx));
    return dialog;
}

BOOL UiCloseWaitDialog(void*, HWND dialog) { return DestroyWindow(dialog); }
