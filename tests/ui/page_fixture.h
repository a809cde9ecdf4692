// Pages and dialogs of the demo printer's sheets made one at a time from the UI
// resource module with the engine's procedures, and a feature module that records
// the dialog messages and events the engine offers it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/ui/sheet_fixture.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_kind_handlers.h"

namespace uitest {

// What the recording module saw.
struct HookCall {
    DialogRecord* page;
    ControlRecord* control;
    UINT message;
    WPARAM wParam;
};
struct EventCall {
    int32_t event;
    DialogRecord* page;
    ControlRecord* control;
};

class PageTest : public SheetTest {
protected:
    void SetUp() override {
        SheetTest::SetUp();
        hooks().clear();
        events().clear();
        answer() = nullptr;
        static FeatureModule module[1] = {};
        module[0].dialogHook = &Hook;
        module[0].event = &Event;
        ExtSetModuleTableForTest(module, 1);
        host_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                                nullptr);
    }
    void TearDown() override {
        if (host_) DestroyWindow(host_);
        ExtSetModuleTableForTest(nullptr, 0);
        answer() = nullptr;
        SheetTest::TearDown();
    }

    // A context of the printer for the property sheets, with its UI resource module.
    SettingsContext* UiContext() {
        SettingsContext* ctx = Keep(0, STG_MODE_UI);
        if (ctx) {
            EXPECT_NE(StgLoadUiResourceDll(ctx), nullptr);
        }
        return ctx;
    }
    // The page made from the dialog's template as a property sheet makes it (a child
    // of the host window), with the page procedure.
    HWND MakePage(SettingsContext* ctx, WORD dialogId) {
        PROPSHEETPAGEW page{};
        page.dwSize = UI_PAGE_SIZE;
        page.hInstance = StgLoadUiResourceDll(ctx);
        page.pszTemplate = MAKEINTRESOURCEW(dialogId);
        page.pfnDlgProc = UiPageProc;
        page.lParam = reinterpret_cast<LPARAM>(ctx);
        return CreateDialogParamW(page.hInstance, page.pszTemplate, host_, UiPageProc, reinterpret_cast<LPARAM>(&page));
    }
    // Runs the dialog modally with the dialog procedure as the launcher would; the
    // idle hook acts as the user (step counts from 0); answers DialogBoxParamW's result.
    INT_PTR RunDialog(SettingsContext* ctx, WORD dialogId, std::function<void(HWND dialog, int step)> user) {
        UiSetCurrentDialog(ctx, dialogId);
        int step = 0;
        plattest::SetIdleHook([&](const plattest::IdleEvent& e) {
            ASSERT_LT(step, 20) << "the dialog did not close";
            if (e.kind != 0) return;
            user(e.dialog, step++);
        });
        INT_PTR result = DialogBoxParamW(StgLoadUiResourceDll(ctx), MAKEINTRESOURCEW(dialogId), nullptr, UiDialogProc,
                                         reinterpret_cast<LPARAM>(ctx));
        plattest::SetIdleHook({});
        return result;
    }
    static ControlRecord* Control(SettingsContext* ctx, WORD dialogId, WORD controlId) {
        DialogRecord* dialog = StgFindDialog(ctx, dialogId);
        return dialog ? StgFindControlById(ctx, dialog, controlId) : nullptr;
    }
    static std::u16string UiString(SettingsContext* ctx, UINT id) {
        WCHAR text[STG_TEXT_CCH];
        StgLoadUiString(ctx, id, text, STG_TEXT_CCH, 0);
        return text;
    }

    // The recording module's calls, and the answer its hook gives (0 without one).
    static std::vector<HookCall>& hooks() {
        static std::vector<HookCall> v;
        return v;
    }
    static std::vector<EventCall>& events() {
        static std::vector<EventCall> v;
        return v;
    }
    static std::function<int(const HookCall&)>& answer() {
        static std::function<int(const HookCall&)> f;
        return f;
    }

    HWND host_ = nullptr;

private:
    static int Hook(SettingsContext*, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam, LPARAM,
                    void*) {
        HookCall call{page, control, message, wParam};
        hooks().push_back(call);
        return answer() ? answer()(call) : 0;
    }
    static int Event(SettingsContext*, int32_t event, void* param, void*) {
        // Events 14 and 25 carry the page and control first.
        if (event == 14 || event == 25) {
            auto* record = static_cast<DialogRecord**>(param);
            events().push_back({event, record[0], reinterpret_cast<ControlRecord*>(record[1])});
        } else if (event == 67) {
            // A drop-down list's change passes the control record itself.
            events().push_back({event, nullptr, static_cast<ControlRecord*>(param)});
        } else {
            events().push_back({event, nullptr, nullptr});
        }
        return 0;
    }
};

}  // namespace uitest
