// A printer of the demo model with the interface module and its real UI resource
// modules installed in the driver folder, and a stand-in for the common property-sheet
// UI's sheet function that records what the sheet entries hand it.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/persist/persist.h"
#include "data/item_ids.h"
#include "tests/ui/demo_model.h"
#include "tests/common/settings/settings_fixture.h"
#include "ui/engine/ui_dialog_proc.h"
#include "ui/engine/ui_dialog_table.h"
#include "ui/engine/ui_sheet_pages.h"
#include "ui/engine/ui_sheets.h"

namespace uitest {

// What the sheet entries hand the sheet function.
struct SheetRecorder {
    std::vector<HPROPSHEETPAGE> pages;
    std::vector<LPARAM> results;  // the values of CPSFUNC_SET_RESULT
    LONG_PTR refuseAfter = -1;    // pages accepted before the sheet refuses (-1: none)

    static LONG_PTR Function(HANDLE sheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
        auto* self = static_cast<SheetRecorder*>(sheet);
        if (function == CPSFUNC_ADD_HPROPSHEETPAGE) {
            auto page = reinterpret_cast<HPROPSHEETPAGE>(lParam1);
            if (!page) return 0;
            if (self->refuseAfter >= 0 && LONG_PTR(self->pages.size()) >= self->refuseAfter) {
                DestroyPropertySheetPage(page);
                return 0;
            }
            self->pages.push_back(page);
            return LONG_PTR(self->pages.size());
        }
        if (function == CPSFUNC_SET_RESULT) self->results.push_back(lParam2);
        return 1;
    }
    ~SheetRecorder() {
        for (HPROPSHEETPAGE page : pages) DestroyPropertySheetPage(page);
    }
};

class SheetTest : public settingstest::ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        CmnSetFlavourForTest(CMN_FLAVOUR_UI);
        WriteModel(DemoModel());
        for (const char* file : {"VDLXUIUS.dll", "VDLXUIGM.dll", "VDLXCIXX.dll", "vdlxui.dll"}) {
            std::error_code ec;
            std::filesystem::copy_file(testkit::BuildDir() + "/lib/" + file,
                                       Host(DriverFolder() + testkit::Utf16(file)),
                                       std::filesystem::copy_options::overwrite_existing, ec);
            ASSERT_FALSE(ec) << file << ": " << ec.message();
        }
    }
    void TearDown() override {
        plattest::SetIdleHook({});
        plattest::SetMessageSpy({});
        ContextTest::TearDown();
    }

    static std::string DemoModel() { return DemoModelText(); }
    static std::string DemoModelWith(const std::string& from, const std::string& to) {
        return DemoModelTextWith(from, to);
    }
    void WriteModel(const std::string& text) { WriteFile(DriverFolder() + u"VDLXDEMO.VDM", text); }

    // A PROPSHEETUI_INFO of the recorder's sheet for the header.
    PROPSHEETUI_INFO Info(SheetRecorder* sheet, const void* header, WORD reason = PROPSHEETUI_REASON_INIT) {
        PROPSHEETUI_INFO info{};
        info.cbSize = sizeof info;
        info.Version = PROPSHEETUI_INFO_VERSION;
        info.Reason = reason;
        info.hComPropSheet = sheet;
        info.pfnComPropSheet = &SheetRecorder::Function;
        info.lParamInit = reinterpret_cast<LPARAM>(header);
        return info;
    }
    DOCUMENTPROPERTYHEADER DocumentHeader(DEVMODEW* out = nullptr, DEVMODEW* in = nullptr, DWORD fMode = 0,
                                          HANDLE printer = nullptr) {
        DOCUMENTPROPERTYHEADER h{};
        h.cbSize = sizeof h;
        h.hPrinter = printer ? printer : printer_;
        h.pszPrinterName = name_.data();
        h.pdmIn = in;
        h.pdmOut = out;
        h.cbOut = STG_DEVMODE_SIZE;  // what a size query told the caller
        h.fMode = fMode;
        return h;
    }
    DEVICEPROPERTYHEADER DeviceHeader(WORD flags = 0) {
        DEVICEPROPERTYHEADER h{};
        h.cbSize = sizeof h;
        h.Flags = flags;
        h.hPrinter = printer_;
        h.pszPrinterName = name_.data();
        return h;
    }
    static SettingsContext* ContextOf(const PROPSHEETUI_INFO& info) {
        return reinterpret_cast<SettingsContext*>(info.UserData);
    }
    // The DEVMODE a context of the printer starts from (its defaults as stored).
    std::vector<BYTE> DefaultDevmode() {
        std::vector<BYTE> dm(STG_DEVMODE_SIZE, 0);
        SettingsContext* ctx = Open(0, STG_MODE_UI);
        EXPECT_NE(ctx, nullptr);
        if (ctx) {
            std::memcpy(dm.data(), DmGetContextDevmode(ctx), dm.size());
            StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
        }
        return dm;
    }
    static DEVMODEW* Dm(std::vector<BYTE>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
    // Stores the DEVMODE as the printer's own (level 2).
    void SetStoredDevmode(std::vector<BYTE> dm) {
        DWORD needed = 0;
        GetPrinterW(printer_, 2, nullptr, 0, &needed);
        std::vector<BYTE> info(needed);
        ASSERT_TRUE(GetPrinterW(printer_, 2, info.data(), needed, &needed));
        reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode = Dm(dm);
        ASSERT_TRUE(SetPrinterW(printer_, 2, info.data(), 0)) << GetLastError();
    }

    std::u16string name_ = u"P1";
};

}  // namespace uitest
