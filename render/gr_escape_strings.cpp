// The module's table of localised texts: the interface module sends them with
// escape 122 at every document start, and the job-header scripts (formatter 13)
// read them. One table serves every PDEV of the process, so it is written and
// read under its own lock.
#include <cstring>
#include <mutex>

#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "render/gr_script.h"

namespace {

struct EscapeStringRow {
    WORD key;       // the option id formatter 13 looks up
    WORD stringId;  // the text's string in the interface module's resources
    WCHAR text[kGrEscapeTextCch];
};

constexpr EscapeStringRow kInitialRows[kGrEscapeRows] = {{731, 15000, {}}, {733, 15001, {}}, {735, 15002, {}}};

std::mutex g_lock;
EscapeStringRow g_rows[kGrEscapeRows] = {kInitialRows[0], kInitialRows[1], kInitialRows[2]};

}  // namespace

// Rows of the input are read through their byte offsets; a text without its
// terminator inside the row is cut at 260 characters.
void GrFillEscapeStrings(const void* input, DWORD inputSize) {
    const auto* bytes = static_cast<const BYTE*>(input);
    std::lock_guard<std::mutex> hold(g_lock);
    for (DWORD i = 0; i < DWORD(kGrEscapeRows); ++i) {
        EscapeStringRow& row = g_rows[i];
        memset(row.text, 0, sizeof row.text);
        const uint64_t end = uint64_t(i + 1) * kGrEscapeRowSize;
        if (!bytes || end > inputSize) continue;
        const BYTE* text = bytes + uint64_t(i) * kGrEscapeRowSize + 4;
        for (DWORD c = 0; c + 1 < kGrEscapeTextCch; ++c) {
            const auto ch = WCHAR(text[2 * c] | (text[2 * c + 1] << 8));
            if (!ch) break;
            row.text[c] = ch;
        }
    }
}

BOOL GrEscapeStringText(SettingsContext* ctx, WORD optionId, char* out) {
    out[0] = 0;
    std::lock_guard<std::mutex> hold(g_lock);
    for (EscapeStringRow& row : g_rows) {
        if (row.key != optionId) continue;
        // The text that escape 122 delivered stands; only an empty row is loaded.
        if (!row.text[0]) {
            StgLoadUiString(ctx, row.stringId, row.text, kGrEscapeTextCch - 1, 0);
            row.text[kGrEscapeTextCch - 1] = 0;
        }
        CmnWideToAnsi(out, row.text, int(kGrTextMax + 1));
        return TRUE;
    }
    return FALSE;
}

void GrResetEscapeStrings(const WORD* keys) {
    std::lock_guard<std::mutex> hold(g_lock);
    for (int i = 0; i < kGrEscapeRows; ++i) {
        g_rows[i] = kInitialRows[i];
        if (keys) g_rows[i].key = keys[i];
    }
}
