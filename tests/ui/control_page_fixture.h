// Pages of the demo printer opened as a property sheet opens them, with numeric
// settings for the lengths and sliders the number and slider tests drive, and a
// feature module whose answers to the controls' events a test chooses.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "tests/support/model_text.h"
#include "tests/ui/page_fixture.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_item_window.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/engine/ui_resource_pictures.h"

namespace uitest {

class ControlPageTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        // Shifts in 1200-dpi units up to 30000, a brightness of 0-100 and a colour
        // plane of 0-1, beside the demo's own numbers.
        const std::string scaleV = "*OpenUI *QDV_qdmScaleV: Numeric";
        const std::string numbers =
            "*OpenUI *QDV_qdmShiftMarginX: Numeric\r\n"
            "*NumericValue: \"8 0 0 30000 1 10 1 1\"\r\n*CloseUI\r\n"
            "*OpenUI *QDV_qdmShiftMarginY: Numeric\r\n"
            "*NumericValue: \"8 0 0 30000 1 10 1 1\"\r\n*CloseUI\r\n"
            "*OpenUI *QDV_qdmBrightness: Numeric\r\n"
            "*NumericValue: \"3 30 0 100 1 10 1 1\"\r\n*CloseUI\r\n"
            "*OpenUI *QDV_qdmPlaneUseCMYKCyan: Numeric\r\n"
            "*NumericValue: \"1 0 0 1 1 1 1 1\"\r\n*CloseUI\r\n";
        // In place of the demo's own definitions of these settings.
        std::string model = DemoModel();
        testkit::DropSettingsDefinedIn(model, numbers);
        model.replace(model.find(scaleV), scaleV.size(), numbers + scaleV);
        WriteModel(model);
        eventAnswers().clear();
        static FeatureModule module[1] = {};
        module[0].event = &Answer;
        ExtSetModuleTableForTest(module, 1);
        plattest::SetTickCount(100000);
    }

    // A context and its page, laid out and refreshed.
    HWND OpenPage(WORD dialogId) {
        if (!ctx_) ctx_ = UiContext();
        if (!ctx_) return nullptr;
        HWND page = MakePage(ctx_, dialogId);
        EXPECT_NE(page, nullptr) << dialogId;
        if (page) ShowWindow(page, SW_SHOW);
        plattest::PumpMessages();
        return page;
    }
    ControlRecord* At(WORD dialogId, WORD controlId) { return Control(ctx_, dialogId, controlId); }
    static ItemDescriptor* ItemOf(ControlRecord* control) {
        return static_cast<ItemDescriptor*>(const_cast<void*>(control->item));
    }
    uint64_t Value(WORD itemId) { return StgGetItemValue(ctx_, itemId, nullptr); }
    void Set(WORD itemId, uint64_t value) { StgSetItemValue(ctx_, itemId, value); }
    // The pixels of a resource picture, row by row, with its width and height; none
    // when it does not load.
    std::vector<COLORREF> PicturePixels(int picture, int* width, int* height) {
        std::vector<COLORREF> pixels;
        *width = *height = 0;
        HBITMAP bitmap = UiLoadPictureBitmap(ctx_, picture);
        BITMAP size{};
        if (!bitmap || !GetObjectW(bitmap, sizeof size, &size)) return pixels;
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        for (int y = 0; y < size.bmHeight; ++y)
            for (int x = 0; x < size.bmWidth; ++x) pixels.push_back(GetPixel(dc, x, y));
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
        *width = size.bmWidth;
        *height = size.bmHeight;
        return pixels;
    }
    // What the controls show now, as the page's refresh shows it.
    void Refresh(HWND page) { UiRefreshPage(ctx_, UiFindPageByWindow(ctx_, page), 0); }
    // The feature module's answer per event: fills the event's block and answers 1.
    static std::map<int32_t, std::function<void(void*)>>& eventAnswers() {
        static std::map<int32_t, std::function<void(void*)>> answers;
        return answers;
    }

    SettingsContext* ctx_ = nullptr;

private:
    static int Answer(SettingsContext*, int32_t event, void* param, void*) {
        auto it = eventAnswers().find(event);
        if (it == eventAnswers().end()) return 0;
        it->second(param);
        return 1;
    }
};

}  // namespace uitest
