// The interface module's pages: a full refresh of the busiest page of the demo
// printer's document sheet (every control re-read and repainted), and the drawing of
// a preset list of sixteen presets, each entry drawn with its preset loaded for the
// while. Both run in-process on the dialog engine, with the UI resource modules of
// the build in the printer's driver folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/bench_machine.h"
#include "common/persist/prs_user_lists.h"
#include "data/dialog_ids.h"
#include "ui/engine/ui_dialog_proc.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/engine/ui_sheet_pages.h"

namespace {

constexpr int kPresets = 16;

// The demo model with a preset selector of sixteen presets.
std::string PresetModel() {
    std::string node = "*OpenUI *QDV_qdmPresetNo: PickOne\n";
    for (int i = 0; i < kPresets; ++i) node += "*QDV_qdmPresetNo IDS_PRESETNO_" + std::to_string(i) + ": \"\"\n";
    node += "*DefaultQDV_qdmPresetNo: IDS_PRESETNO_0\n*CloseUI: *QDV_qdmPresetNo\n";
    std::string text = benchkit::DemoModel();
    const std::string at = "*% ---- Orientation";
    text.insert(text.find(at), node);
    return text;
}

// The demo printer with an interface context and one page open, laid out.
class PageMachine {
public:
    PageMachine(WORD dialogId, int presets) : machine_(PresetModel()) {
        CmnSetFlavourForTest(CMN_FLAVOUR_UI);
        const std::string dir = plattest::HostPath(u"C:\\Windows\\system32\\spool\\drivers\\x64\\3");
        for (const char* file : {"VDLXUIUS.dll", "VDLXUIGM.dll", "VDLXCIXX.dll"})
            std::filesystem::copy_file(benchkit::BuildLibDir() + "/" + file, dir + "/" + file,
                                       std::filesystem::copy_options::overwrite_existing);
        ctx_ = StgCreateSettingsContext(machine_.printer(), machine_.printer(), nullptr, 0, STG_MODE_UI, 0, nullptr);
        if (!ctx_ || !StgLoadUiResourceDll(ctx_)) return;
        CreateDirectoryW(u"C:\\_vdlx", nullptr);
        for (int i = 0; i < presets; ++i) PrsAddPresetListEntry(ctx_, u"", (u"Preset " + std::u16string(1, char16_t(u'A' + i))).c_str(), u"");
        host_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                                nullptr);
        PROPSHEETPAGEW page{};
        page.dwSize = UI_PAGE_SIZE;
        page.hInstance = StgLoadUiResourceDll(ctx_);
        page.pszTemplate = MAKEINTRESOURCEW(dialogId);
        page.pfnDlgProc = UiPageProc;
        page.lParam = reinterpret_cast<LPARAM>(ctx_);
        page_ = CreateDialogParamW(page.hInstance, page.pszTemplate, host_, UiPageProc, reinterpret_cast<LPARAM>(&page));
        // Shown as the sheet shows its current page, so that it paints.
        if (page_) ShowWindow(page_, SW_SHOW);
        plattest::PumpMessages();
        record_ = StgFindDialog(ctx_, dialogId);
    }
    ~PageMachine() {
        if (page_) DestroyWindow(page_);
        if (host_) DestroyWindow(host_);
        if (ctx_) StgReleaseSettingsContext(ctx_, STG_RELEASE_DESTROY);
    }
    PageMachine(const PageMachine&) = delete;
    PageMachine& operator=(const PageMachine&) = delete;
    bool ready() const { return page_ && record_ && record_->page == page_; }
    SettingsContext* ctx() const { return ctx_; }
    HWND page() const { return page_; }
    DialogRecord* record() const { return record_; }

private:
    benchkit::Machine machine_;
    SettingsContext* ctx_ = nullptr;
    HWND host_ = nullptr, page_ = nullptr;
    DialogRecord* record_ = nullptr;
};

void PerIteration(benchmark::State& state, const char* name) {
    state.counters[name] =
        benchmark::Counter(double(state.iterations()) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Every control of the page re-read, shown as its setting says and painted.
void BM_FullRefreshBusiestPage(benchmark::State& state) {
    PageMachine m(DLGID_EDIT, 0);  // the document sheet's page with the most controls
    if (!m.ready()) {
        state.SkipWithError("the page does not open");
        return;
    }
    for (auto _ : state) {
        UiRefreshPage(m.ctx(), m.record(), 1);
        RedrawWindow(m.page(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    PerIteration(state, "us_per_refresh");
}
BENCHMARK(BM_FullRefreshBusiestPage)->Unit(benchmark::kMicrosecond);

// The sixteen entries of the preset list drawn into a memory DC as the list asks
// its page to draw them.
void BM_DrawPresetList(benchmark::State& state) {
    PageMachine m(DLGID_PRESET, kPresets);
    HWND list = m.ready() ? GetDlgItem(m.page(), CTLID_PRESET_qdmPresetNo) : nullptr;
    if (!list || SendMessageW(list, LB_GETCOUNT, 0, 0) != kPresets) {
        state.SkipWithError("the preset list does not hold sixteen presets");
        return;
    }
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 108, 107);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (auto _ : state) {
        for (UINT i = 0; i < UINT(kPresets); ++i) {
            DRAWITEMSTRUCT item{ODT_LISTBOX,
                                CTLID_PRESET_qdmPresetNo,
                                i,
                                ODA_DRAWENTIRE,
                                i == 0 ? UINT(ODS_SELECTED) : 0u,
                                list,
                                dc,
                                {0, 0, 108, 107},
                                ULONG_PTR(SendMessageW(list, LB_GETITEMDATA, i, 0))};
            SendMessageW(m.page(), WM_DRAWITEM, CTLID_PRESET_qdmPresetNo, reinterpret_cast<LPARAM>(&item));
        }
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    PerIteration(state, "us_per_list");
}
BENCHMARK(BM_DrawPresetList)->Unit(benchmark::kMicrosecond);

}  // namespace
