// The control-key and control-code tables, the current dialog and control code of a
// context, and the small helpers shared by the dialogs and controls.
#include "ui/engine/ui_dialog_table.h"

namespace {

// Control 2937 shows four entries by key, each with its own picture while disabled.
constexpr ControlKeyRow kControlKeys[] = {
    {2937, 13137, 7447, 7451, 0},
    {2937, 13138, 7446, 7450, 0},
    {2937, 13139, 7445, 7449, 0},
    {2937, 13140, 7448, 7452, 0},
    {0, 0, 0, 0, 0},
};

// A code of -1 is stored as the WORD 0xFFFF, so a listed control without a code of its own still
// differs from an unlisted one, which leaves 0. The row with control 0 ends the scan and has to
// stay last.
constexpr ControlCodeRow kControlCodes[] = {
    {2037, -1}, {2038, -1}, {2079, -1}, {2080, -1}, {2096, -1}, {2097, -1}, {2114, -1}, {2115, -1},
    {2714, -1}, {2715, -1}, {2002, -1}, {2922, -1}, {2923, -1}, {3114, -1}, {3115, -1},
    {2003, 13187}, {2140, 13191}, {2143, 13189}, {2144, 13190}, {2502, 13192}, {2503, 13193},
    {2792, 13194}, {2802, 13195}, {2803, 13196},
    {0, 0},
};

// Bits 2-3 of a control's state: not zero while it is disabled.
constexpr uint16_t kDisabledBits = 0x000c;

// Both control and key must match, compared as signed 16-bit values. A null control or an unknown
// pair gives null, which the callers turn into 0.
const ControlKeyRow* FindKeyRow(const ControlRecord* control, int16_t key) {
    if (!control) return nullptr;
    for (const ControlKeyRow* row = kControlKeys; row->key != 0; ++row) {
        if (row->control == int16_t(control->controlId) && row->key == key) return row;
    }
    return nullptr;
}

}  // namespace

const ControlKeyRow* UiGetControlKeyTable(void) { return kControlKeys; }

const ControlCodeRow* UiGetControlCodeTable(void) { return kControlCodes; }

// Either disabled bit is enough: a state of 0x0004 or 0x0008 selects the locked value. A row whose
// locked value is 0 keeps its normal one even while disabled.
int16_t UiGetControlKeyValue(const ControlRecord* control, int16_t key) {
    const ControlKeyRow* row = FindKeyRow(control, key);
    if (!row) return 0;
    return row->locked != 0 && (control->state & kDisabledBits) ? row->locked : row->normal;
}

int16_t UiGetControlKeyExtra(const ControlRecord* control, int16_t key) {
    const ControlKeyRow* row = FindKeyRow(control, key);
    return row ? row->extra : 0;
}

// Clearing first means a null or unlisted control leaves 0 rather than the code of the previous
// control.
void UiSetCurrentControlCode(SettingsContext* ctx, const ControlRecord* control) {
    if (!ctx || !ctx->state) return;
    UiClearCurrentControlCode(ctx);
    if (!control) return;
    for (const ControlCodeRow* row = kControlCodes; row->control != 0; ++row) {
        if (row->control == int16_t(control->controlId)) {
            ctx->state->currentControlCode = WORD(row->code);
            return;
        }
    }
}

void UiClearCurrentControlCode(SettingsContext* ctx) {
    if (ctx && ctx->state) ctx->state->currentControlCode = 0;
}

WORD UiGetCurrentControlCode(SettingsContext* ctx) { return ctx && ctx->state ? ctx->state->currentControlCode : 0; }

void UiSetCurrentDialog(SettingsContext* ctx, WORD dialogId) {
    if (ctx) ctx->currentDialog = dialogId;
}

WORD UiGetCurrentDialog(SettingsContext* ctx) { return ctx ? WORD(ctx->currentDialog) : 0; }

// Takes bits 16-31 only: 0x12345678 gives 0x1234, and anything in bits 32-63 is dropped.
WORD UiHiWord(uint64_t parameter) { return WORD((parameter >> 16) & 0xffff); }

BOOL UiIsSameValue(void*, uint64_t a, uint64_t b) { return a == b ? TRUE : FALSE; }

// Null text yields the average character width and the height of the font selected into the DC,
// whereas an empty string is measured as zero characters.
BOOL UiMeasureText(HDC dc, LPCWSTR text, SIZE* size) {
    if (!size) return FALSE;
    if (text) {
        int length = 0;
        while (text[length]) ++length;
        return GetTextExtentPoint32W(dc, text, length, size);
    }
    TEXTMETRICW metrics{};
    if (!GetTextMetricsW(dc, &metrics)) return FALSE;
    size->cx = metrics.tmAveCharWidth;
    size->cy = metrics.tmHeight;
    return TRUE;
}

// A paint DC held in the state is shared and handed out as it is. Otherwise the window's own DC is
// fetched and clipped to the client area, and the caller must give it back through
// UiReleasePaintDc.
HDC UiGetPaintDc(SettingsContext* ctx, HWND window) {
    if (ctx && ctx->state && ctx->state->paintDc) return ctx->state->paintDc;
    HDC dc = GetDC(window);
    RECT client{};
    if (dc && GetClientRect(window, &client)) IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
    return dc;
}

// Repeats the test of UiGetPaintDc to tell who owns the DC, so paintDc must not change between the
// two calls.
void UiReleasePaintDc(SettingsContext* ctx, HWND window, HDC dc) {
    if (ctx && ctx->state && ctx->state->paintDc) return;
    if (dc) ReleaseDC(window, dc);
}

LONG UiScaleFontHeight(HDC, LONG height) { return height; }

// The result is always the buffer passed in, so failure shows as an empty string. A folder of 10
// characters and a name of 8 need 20: the separator goes to index 10, the name to 11-18 and the
// terminator to 19. The sum is taken in 64 bits so that it can't wrap.
LPWSTR UiJoinUserDataPath(LPWSTR buffer, DWORD capacity, LPCWSTR fileName) {
    if (!buffer || !fileName || capacity == 0) return buffer;
    DWORD folder = CmnGetUserSettingsFolder(buffer, capacity);
    DWORD name = 0;
    while (fileName[name]) ++name;
    // The folder, "\", the name and the terminator.
    if (folder == 0 || folder >= capacity || uint64_t(folder) + 1 + name + 1 > capacity) {
        buffer[0] = 0;
        return buffer;
    }
    buffer[folder] = u'\\';
    for (DWORD i = 0; i < name; ++i) buffer[folder + 1 + i] = fileName[i];
    buffer[folder + 1 + name] = 0;
    return buffer;
}
