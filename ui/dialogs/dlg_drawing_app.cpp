// Dialogs opened while certain drawing applications run keep plain controls, and the
// unit of a custom paper size.
#include "ui/dialogs/dlg_drawing_app.h"

#include "data/item_ids.h"

namespace {

constexpr int kClassNameCch = 48;

}  // namespace

void DlgAdaptToDrawingApp(SettingsContext*, HWND dialog) {
    if (!FindWindowW(u"CorelDRAW 8.0", nullptr) && !FindWindowW(u"CorelDRAW 9.0", nullptr)) return;
    for (HWND child = GetTopWindow(dialog); child; child = GetWindow(child, GW_HWNDNEXT)) {
        WCHAR name[kClassNameCch] = {};
        if (!GetClassNameW(child, name, kClassNameCch)) continue;
        WNDCLASSEXW info{};
        info.cbSize = sizeof info;
        if (GetClassInfoExW(nullptr, name, &info))
            SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(info.lpfnWndProc));
    }
}

int DlgIsMetricCustomPaper(SettingsContext* ctx) {
    constexpr uint64_t kUserDefinedSize = 256;
    if (!ctx || !StgIsMetricUnit(ctx)) return 0;
    return StgGetItemValue(ctx, QDV_dmPaperSize, nullptr) == kUserDefinedSize ? 1 : 0;
}
