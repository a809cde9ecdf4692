// The printer's forms: enumeration, the form of a DEVMODE's paper and whether the
// model has a paper for a form.
#include <cstring>

#include "common/modeldata/model_compile.h"
#include "common/system/system.h"
#include "data/item_ids.h"
#include "ui/engine/ui_sheet_pages.h"

namespace {

// Sizes that differ by at most this much (micrometres) are the same paper.
constexpr LONG kFormTolerance = 1000;
// Also micrometres, but for a form against the model's own page sizes, which have to agree almost
// exactly.
constexpr LONG kPaperTolerance = 1;
constexpr int kNameCch = 36;
constexpr int kDevmodeNameCch = 32;

LONG Distance(LONG a, LONG b) { return a > b ? a - b : b - a; }

// b need not be terminated within cch characters. With cch 32, a 32-character name that fills b
// matches, and a 33-character one fails the last test.
bool SameName(LPCWSTR a, const WCHAR* b, int cch) {
    if (!a) return false;
    for (int i = 0; i < cch; ++i) {
        if (a[i] != b[i]) return false;
        if (!a[i]) return true;
    }
    return a[cch] == 0;
}

// The index of the form the DEVMODE names by the one rule its fields choose; -1 when
// it names none. custom is set when the size rule found no form.
int FindForm(const FORM_INFO_1W* forms, DWORD count, const DEVMODEW* dm, bool* custom) {
    *custom = false;
    // The DEVMODE counts tenths of a millimetre and forms count micrometres, so 2100 becomes
    // 210000.
    if ((dm->dmFields & DM_PAPERWIDTH) && (dm->dmFields & DM_PAPERLENGTH) && dm->dmPaperWidth > 0 &&
        dm->dmPaperLength > 0) {
        LONG width = LONG(dm->dmPaperWidth) * 100, length = LONG(dm->dmPaperLength) * 100;
        // The first form within tolerance on both axes wins, not the nearest, so enumeration order
        // matters.
        for (DWORD i = 0; i < count; ++i)
            if (Distance(forms[i].Size.cx, width) <= kFormTolerance &&
                Distance(forms[i].Size.cy, length) <= kFormTolerance)
                return int(i);
        *custom = true;
        // A size without a form ends the search: the paper index and form name are not tried.
        return -1;
    }
    // dmPaperSize is a one-based index into this enumeration. A value beyond count falls through
    // to the name rule.
    if ((dm->dmFields & DM_PAPERSIZE) && dm->dmPaperSize >= 1 && DWORD(dm->dmPaperSize) <= count)
        return dm->dmPaperSize - 1;
    if (dm->dmFields & DM_FORMNAME)
        for (DWORD i = 0; i < count; ++i)
            if (SameName(forms[i].pName, dm->dmFormName, kDevmodeNameCch)) return int(i);
    return -1;
}

}  // namespace

FORM_INFO_1W* UiEnumForms(HANDLE printer, DWORD* count) {
    DWORD needed = 0, returned = 0;
    // With no buffer the call is expected to fail and report the size needed; anything else leaves
    // nothing to list.
    if (EnumFormsW(printer, 1, nullptr, 0, &needed, &returned) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return nullptr;
    auto* forms = static_cast<FORM_INFO_1W*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, needed));
    if (!forms) return nullptr;
    if (!EnumFormsW(printer, 1, reinterpret_cast<LPBYTE>(forms), needed, &needed, &returned)) {
        GlobalFree(forms);
        return nullptr;
    }
    if (count) *count = returned;
    return forms;
}

int UiMatchDevmodeForm(HANDLE printer, DEVMODEW* devmode, UiFormMatch* match) {
    if (match) match->form.pName = match->name;
    DWORD count = 0;
    CmnGlobalBlock hold(UiEnumForms(printer, &count));
    auto* forms = hold.As<const FORM_INFO_1W>();
    if (!forms || count == 0 || !devmode || !match) return UI_FORM_NONE;
    bool custom = false;
    int index = FindForm(forms, count, devmode, &custom);
    if (custom) {
        LONG width = LONG(devmode->dmPaperWidth) * 100, length = LONG(devmode->dmPaperLength) * 100;
        // Without FORM_BUILTIN, UiFormFitsModelPaper accepts this size without looking at the
        // model.
        match->form.Flags = 0;
        match->form.Size = {width, length};
        match->form.ImageableArea = {0, 0, width, length};
        match->name[0] = 0;
        match->form.pName = match->name;
        return UI_FORM_CUSTOM;
    }
    if (index < 0) return UI_FORM_NONE;
    const FORM_INFO_1W& form = forms[index];
    match->form = form;
    // form.pName points into the enumerated block, so the text is copied and the pointer copied
    // with the struct is redirected to match's own buffer.
    lstrcpynW(match->name, form.pName, kNameCch);
    match->form.pName = match->name;
    // Back to tenths of a millimetre, dropping the remainder: 215900 becomes 2159.
    devmode->dmPaperWidth = SHORT(form.Size.cx / 100);
    devmode->dmPaperLength = SHORT(form.Size.cy / 100);
    // One-based, as FindForm reads it: index 8 is stored as 9.
    devmode->dmPaperSize = SHORT(index + 1);
    devmode->dmFields |= DM_FORMNAME;
    lstrcpynW(devmode->dmFormName, form.pName, kDevmodeNameCch);
    return UI_FORM_FOUND;
}

BOOL UiFormFitsModelPaper(const UiFormMatch* match, SettingsContext* ctx) {
    if (!match) return FALSE;
    // Only built-in forms are checked against the model; user-defined and custom ones pass.
    if (!(match->form.Flags & FORM_BUILTIN)) return TRUE;
    const BYTE* node = MdlFindNode(QDV_dmPaperSize, ctx);
    if (!node || MdlKindOf(MdlNodeKindWord(node)) != MDL_KIND_PICK_PAGE) return FALSE;
    LONG formWidth = match->form.Size.cx, formLength = match->form.Size.cy;
    for (const BYTE* option = MdlGetNodeData(QDV_dmPaperSize, ctx, nullptr); option; option = MdlOptionNext(option)) {
        LONG width = MdlPageWidth(option) * 100, length = MdlPageLength(option) * 100;
        bool same = Distance(width, formWidth) <= kPaperTolerance && Distance(length, formLength) <= kPaperTolerance;
        // A larger page also fits, but the form is not turned. A 210000 x 297000 form fits a
        // 297000 x 420000 page, but not 215900 x 279400, which is too short.
        if (same || (width >= formWidth && length >= formLength)) return TRUE;
    }
    return FALSE;
}
