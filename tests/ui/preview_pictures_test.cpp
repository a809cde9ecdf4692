// Preview pictures and picture controls: which module a picture comes from, the colour
// adjustment, transparency by key colour, base pictures and file pictures, the layout
// anchor, the themed pane, the palette, and the picture controls that compose them.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/persist/persist.h"
#include "data/item_ids.h"
#include "tests/support/model_text.h"
#include "tests/ui/page_fixture.h"
#include "ui/engine/ui_choice_internal.h"
#include "ui/engine/ui_picture_controls.h"
#include "ui/engine/ui_preview.h"
#include "ui/engine/ui_resource_pictures.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0), kWhite = RGB(255, 255, 255),
                   kBlack = 0, kGround = RGB(10, 200, 10);

class PreviewTest : public uitest::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        ctx_ = UiContext();
        ASSERT_NE(ctx_, nullptr);
        ctx_->state->buttonFaceColour = int32_t(GetSysColor(COLOR_BTNFACE));
    }
    void TearDown() override {
        DropCanvas();
        plattest::SetPaletteDisplay(false);
        UiForgetPreviewPaletteDisplay();
        PageTest::TearDown();
    }

    // The context's modules become the two of the preview tests: a UI resource module
    // and a language-neutral one (see picturetestres/).
    void UseTestPictures() {
        MakeDirs(u"C:\\pics");
        for (const char* name : {"PICTUI", "PICTCI"})
            std::filesystem::copy_file(testkit::BuildDir() + "/lib/" + name + ".dll",
                                       Host(u"C:\\pics\\" + testkit::Utf16(name) + u".DLL"),
                                       std::filesystem::copy_options::overwrite_existing);
        StgUnloadUiResourceDll(ctx_);
        ctx_->uiResource = LoadLibraryW(u"C:\\pics\\PICTUI.DLL");
        ctx_->uiResource2 = LoadLibraryW(u"C:\\pics\\PICTCI.DLL");
        ASSERT_NE(ctx_->uiResource, nullptr) << GetLastError();
        ASSERT_NE(ctx_->uiResource2, nullptr) << GetLastError();
    }

    // A canvas of w x h pixels filled with a colour.
    HDC Canvas(int w, int h, COLORREF fill) {
        HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        bitmap_ = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        saved_ = SelectObject(dc_, bitmap_);
        Fill(dc_, RECT{0, 0, w, h}, fill);
        return dc_;
    }
    void DropCanvas() {
        if (dc_) {
            SelectObject(dc_, saved_);
            DeleteDC(dc_);
        }
        if (bitmap_) DeleteObject(bitmap_);
        dc_ = nullptr, bitmap_ = nullptr;
    }
    static void Fill(HDC dc, RECT r, COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    // The pixels of a region, rows top to bottom.
    static std::vector<std::vector<COLORREF>> Pixels(HDC dc, int x, int y, int w, int h) {
        std::vector<std::vector<COLORREF>> out(size_t(h), std::vector<COLORREF>(size_t(w), 0));
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) out[size_t(j)][size_t(i)] = GetPixel(dc, x + i, y + j);
        return out;
    }
    void Adjust(std::initializer_list<int32_t> values) {
        std::vector<int32_t> v(values);
        UiSetPreviewAdjustments(ctx_, v.data());
    }

    SettingsContext* ctx_ = nullptr;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ saved_ = nullptr;
};

TEST_F(PreviewTest, PicturesComeFromTheModuleTheirRangeNames) {
    const struct {
        int picture;
        int source;
    } cases[] = {{8213, 1}, {6230, 1}, {6001, 0}, {6228, 0}, {6239, 0}, {7955, 0}, {7973, 1}, {10000, 1},
                 {10001, -1}, {5000, -1}};
    for (const auto& c : cases) EXPECT_EQ(UiPictureSource(c.picture), c.source) << c.picture;

    // 6230 is in both modules and is taken from the neutral one; 6001 only from the UI
    // module; an id outside the ranges is not looked for.
    UseTestPictures();
    HDC dc = Canvas(4, 4, kBlack);
    const struct {
        int picture;
        COLORREF colour;
    } loads[] = {{6230, kBlue}, {6001, kGreen}, {8213, kWhite}};
    for (const auto& l : loads) {
        HBITMAP bitmap = UiLoadPictureBitmap(ctx_, l.picture);
        ASSERT_NE(bitmap, nullptr) << l.picture;
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, bitmap);
        EXPECT_EQ(GetPixel(source, 0, 0), l.colour) << l.picture;
        SelectObject(source, old);
        DeleteDC(source);
        DeleteObject(bitmap);
        UiPictureResource raw{};
        EXPECT_TRUE(UiLoadPictureResource(ctx_, l.picture, &raw)) << l.picture;
        EXPECT_EQ(raw.size, 44u) << l.picture;
    }
    EXPECT_EQ(UiLoadPictureBitmap(ctx_, 5000), nullptr);
    EXPECT_EQ(UiLoadPictureBitmap(ctx_, 6002), nullptr);
}

TEST_F(PreviewTest, ColourAdjustmentFollowsTheSixValues) {
    const struct {
        std::vector<int32_t> values;  // brightness, contrast, saturation, red, green, blue
        COLORREF in;
        int grey;
        COLORREF out;
    } cases[] = {
        {{50, 50, 50, 50, 50, 50}, RGB(12, 200, 99), 0, RGB(12, 200, 99)},
        {{50, 50, 50, 50, 50, 50}, RGB(12, 200, 99), 1, RGB(12, 200, 99)},  // grey only when adjusted
        {{100, 50, 50, 50, 50, 50}, RGB(200, 200, 200), 0, RGB(232, 232, 232)},
        {{50, 0, 50, 50, 50, 50}, RGB(100, 100, 100), 0, RGB(110, 110, 110)},
        {{50, 50, 50, 60, 40, 55}, RGB(100, 100, 100), 0, RGB(110, 90, 105)},
        {{50, 50, 50, 60, 50, 50}, RGB(100, 50, 0), 1, RGB(59, 59, 59)},  // Y = (3000 + 2950) / 100
        {{50, 50, 50, 50, 50, 100}, RGB(0, 0, 250), 0, RGB(0, 0, 255)},   // clamped
        {{0, 50, 50, 50, 50, 50}, RGB(100, 100, 100), 0, RGB(41, 41, 41)},  // k = -75: 53 x 100 / 128
        {{50, 50, 100, 50, 50, 50}, RGB(100, 100, 100), 0, RGB(100, 100, 100)},  // grey has no colour to stretch
    };
    for (const auto& c : cases) {
        UiSetPreviewAdjustments(ctx_, c.values.data());
        EXPECT_EQ(UiAdjustPreviewColour(ctx_, c.in, c.grey), c.out) << std::hex << c.in << " " << c.values[0];
    }
    UiResetPreviewAdjustments(ctx_);
    EXPECT_EQ(UiAdjustPreviewColour(ctx_, RGB(1, 2, 3), 1), RGB(1, 2, 3));
}

// Transparency: a 4-bit picture's bottom-left colour, else the key colour; pictures
// deeper than 8 bits are drawn over black unless opaque; a file picture is ORed.
TEST_F(PreviewTest, TransparentPixelsShowWhatTheRulesSay) {
    UseTestPictures();
    ctx_->state->buttonFaceColour = int32_t(RGB(7, 8, 9));
    const COLORREF face = RGB(7, 8, 9);
    const struct {
        const char* name;
        int picture;
        DWORD flags;
        std::vector<std::vector<COLORREF>> shown;
    } cases[] = {
        {"4 bits, overlay", 6213, UI_PREVIEW_OVERLAY,
         {{kBlue, kGround, kWhite}, {kGround, kBlue, kGround}, {kGround, kWhite, kBlue}}},
        {"4 bits on the page", 6213, 0, {{kBlue, face, kWhite}, {face, kBlue, face}, {face, kWhite, kBlue}}},
        {"8 bits without the key", 6214, UI_PREVIEW_OVERLAY, {{kBlue, kGreen}, {kGreen, kBlue}}},
        {"8 bits with the key", 6216, UI_PREVIEW_OVERLAY, {{kGround, kGreen}, {kGreen, kGreen}}},
        {"24 bits over black", 6215, UI_PREVIEW_OVERLAY, {{kBlack, kWhite}, {kWhite, kBlue}}},
        {"24 bits opaque", 6215, UI_PREVIEW_OPAQUE, {{kBlack, kWhite}, {kWhite, kBlue}}},
        {"4 bits opaque", 6213, UI_PREVIEW_OPAQUE, {{kBlue, kRed, kWhite}, {kRed, kBlue, kRed}, {kRed, kWhite, kBlue}}},
    };
    for (const auto& c : cases) {
        HDC dc = Canvas(10, 10, kGround);
        RECT rect{2, 2, 10, 10};
        EXPECT_EQ(UiRenderPreviewImage(ctx_, nullptr, nullptr, dc, &rect, 1, 1, uintptr_t(c.picture), c.flags, 1), 1)
            << c.name;
        int w = int(c.shown[0].size()), h = int(c.shown.size());
        EXPECT_EQ(Pixels(dc, 3, 3, w, h), c.shown) << c.name;
        // The rest of the rectangle: the target, the page, or black behind a deep picture.
        const COLORREF rest = c.picture == 6215 && !(c.flags & UI_PREVIEW_OPAQUE) ? kBlack
                              : c.flags & (UI_PREVIEW_OVERLAY | UI_PREVIEW_OPAQUE) ? kGround
                                                                                   : face;
        EXPECT_EQ(GetPixel(dc, 2, 2), rest) << c.name;
        EXPECT_EQ(GetPixel(dc, 1, 1), kGround) << c.name;  // outside the rectangle
        DropCanvas();
    }
}

TEST_F(PreviewTest, FilePicturesAreStretchedAsBaseAndOredOtherwise) {
    UseTestPictures();
    // A 2 x 2 file: black, white / white, blue.
    const std::string file = testkit::ReadHostFile(testkit::SourceDir() + "/tests/ui/picturetestres/true_colour.bmp");
    ASSERT_EQ(file.size(), 70u);
    WriteFile(u"C:\\pics\\stamp.bmp", file);
    const char16_t* path = u"C:\\pics\\stamp.bmp";

    HDC dc = Canvas(20, 10, kGround);
    RECT rect{0, 0, 20, 10};
    ctx_->state->paintDc = dc;
    UiBeginPreviewCompose(ctx_);
    EXPECT_EQ(UiRenderPreviewImage(ctx_, nullptr, nullptr, dc, &rect, 0, 0, reinterpret_cast<uintptr_t>(path),
                                   UI_PREVIEW_BASE, 1), 1);
    EXPECT_EQ(ctx_->state->previewNaturalKnown, 0);
    UiEndPreviewCompose(ctx_, nullptr, &rect);
    ctx_->state->paintDc = nullptr;
    EXPECT_EQ(GetPixel(dc, 0, 0), kBlack);
    EXPECT_EQ(GetPixel(dc, 9, 4), kBlack);
    EXPECT_EQ(GetPixel(dc, 10, 5), kBlue);
    EXPECT_EQ(GetPixel(dc, 19, 9), kBlue);
    EXPECT_EQ(GetPixel(dc, 19, 0), kWhite);

    // Without 0x2 or 0x4 the file is ORed over the target: its black shows the ground.
    Fill(dc, RECT{0, 0, 20, 10}, kGround);
    EXPECT_EQ(UiRenderPreviewImage(ctx_, nullptr, nullptr, dc, &rect, 0, 0, reinterpret_cast<uintptr_t>(path), 0, 1), 1);
    EXPECT_EQ(GetPixel(dc, 0, 0), kGround);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(10, 200, 255));
    EXPECT_EQ(GetPixel(dc, 2, 2), kGround);
    // A file that is refused draws nothing.
    WriteFile(u"C:\\pics\\bad.bmp", file.substr(0, 60));
    EXPECT_EQ(UiRenderPreviewImage(ctx_, nullptr, nullptr, dc, &rect, 0, 0,
                                   reinterpret_cast<uintptr_t>(u"C:\\pics\\bad.bmp"), 0, 1), 0);
}

// A base picture sets the natural size, and the composition is stretched from it to
// the destination; the base picture's colours are adjusted, to grey on a machine that
// prints black only.
TEST_F(PreviewTest, ABasePictureIsAdjustedAndTheCompositionStretchedFromIt) {
    UseTestPictures();
    const struct {
        uint64_t machineColour;  // item 234
        COLORREF blue, green;
    } cases[] = {
        {1, RGB(10, 0, 255), RGB(10, 255, 0)},  // red balance + 10
        {0, RGB(28, 28, 28), RGB(150, 150, 150)},  // grey: Y of blue and of green
    };
    for (const auto& c : cases) {
        StgSetValueCode(ctx_, QDV_qdmMachineTypeColor, c.machineColour);
        HDC dc = Canvas(12, 8, kGround);
        RECT rect{0, 0, 12, 8};
        ctx_->state->paintDc = dc;
        Adjust({50, 50, 50, 60, 50, 50});
        UiBeginPreviewCompose(ctx_);
        EXPECT_EQ(UiRenderPreviewImage(ctx_, nullptr, nullptr, dc, &rect, 0, 0, 6214, UI_PREVIEW_BASE, 1), 1);
        EXPECT_EQ(ctx_->state->previewNaturalKnown, 1);
        EXPECT_EQ(ctx_->state->previewNaturalWidth, 2);
        UiEndPreviewCompose(ctx_, nullptr, &rect);
        ctx_->state->paintDc = nullptr;
        EXPECT_EQ(ctx_->state->previewComposing, 0);
        EXPECT_EQ(ctx_->state->previewNaturalKnown, 0);
        EXPECT_EQ(ctx_->state->previewDc, nullptr);
        // Stretched 2 x 2 -> 12 x 8: blue at the top-left, green at the top-right.
        EXPECT_EQ(GetPixel(dc, 0, 0), c.blue) << c.machineColour;
        EXPECT_EQ(GetPixel(dc, 5, 3), c.blue) << c.machineColour;
        EXPECT_EQ(GetPixel(dc, 11, 0), c.green) << c.machineColour;
        EXPECT_EQ(GetPixel(dc, 11, 7), c.blue) << c.machineColour;
        DropCanvas();
    }
}

// The anchor: a table row's offsets and flags, or (0, 0) and the caller's flags for an
// id the table does not have; without a window the picture is centred.
TEST_F(PreviewTest, PicturesAreAnchoredByTheirTableRow) {
    UseTestPictures();
    HWND window = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 0, 0, 160, 120, host_, nullptr, nullptr,
                                  nullptr);
    ASSERT_NE(window, nullptr);
    const struct {
        int picture;
        HWND window;
        DWORD flags;
        POINT at;  // where the picture's top-left pixel lands
    } cases[] = {
        {6542, window, UI_PREVIEW_OPAQUE, {92, 73}},         // the mark's row: 92, 73
        {6225, window, UI_PREVIEW_OPAQUE, {0, 0}},           // not in the table
        {6225, window, UI_PREVIEW_OPAQUE | 0xA0, {157, 117}},  // right and bottom edges
        {6225, nullptr, UI_PREVIEW_OPAQUE, {79, 59}},        // centred in the rectangle
    };
    for (const auto& c : cases) {
        HDC dc = Canvas(160, 120, kGround);
        ctx_->state->paintDc = dc;
        RECT rect{0, 0, 160, 120};
        EXPECT_EQ(UiPaintPreview(ctx_, nullptr, nullptr, c.window, c.window ? nullptr : &rect, uintptr_t(c.picture),
                                 c.flags, 1), 1) << c.picture;
        EXPECT_EQ(GetPixel(dc, c.at.x, c.at.y), kBlue) << c.picture << " " << c.flags;
        EXPECT_EQ(GetPixel(dc, c.at.x + 1, c.at.y), kRed) << c.picture << " " << c.flags;
        ctx_->state->paintDc = nullptr;
        DropCanvas();
    }
    EXPECT_EQ(UiFindPreviewPicture(6225), nullptr);
    ASSERT_NE(UiFindPreviewPicture(6001), nullptr);
    EXPECT_EQ(UiFindPreviewPicture(6001)->flags, 0x50u);
    EXPECT_EQ(UiFindPreviewPicture(8917)->width, 448);
    DestroyWindow(window);
}

// The themed tab pane shows behind a picture of a page's control, unless the caller
// paints into a DC of its own, themes are off or the background is not the button face.
TEST_F(PreviewTest, TheThemedPaneShowsOnlyWhereThePageShowsIt) {
    UseTestPictures();
    HWND pageWindow = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, host_, nullptr,
                                      nullptr, nullptr);
    HWND controlWindow = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 10, 10, 40, 40, pageWindow,
                                         nullptr, nullptr, nullptr);
    DialogRecord page{};
    page.page = pageWindow;
    ControlRecord control{};
    control.window = controlWindow;
    const COLORREF pane = RGB(252, 252, 252), face = GetSysColor(COLOR_BTNFACE);
    const struct {
        const char* name;
        int noTheme;
        bool themes;
        int version;
        COLORREF background;  // the preview background field
        COLORREF shown;
    } cases[] = {
        {"themed", 0, true, 600, face, pane},
        {"caller's DC", 1, true, 600, face, face},
        {"themes off", 0, false, 600, face, face},
        {"old common controls", 0, true, 599, face, face},
        {"white background", 0, true, 600, kWhite, kWhite},
    };
    for (const auto& c : cases) {
        plattest::SetThemes(true, c.themes);
        plattest::SetCommonControlsVersion(c.version);
        ctx_->state->buttonFaceColour = int32_t(c.background);
        HDC dc = Canvas(40, 40, kGround);
        RECT rect{0, 0, 40, 40};
        EXPECT_EQ(UiRenderPreviewImage(ctx_, &page, &control, dc, &rect, 0, 0, 6213, 0, c.noTheme), 1) << c.name;
        EXPECT_EQ(GetPixel(dc, 1, 0), c.shown) << c.name;   // a red, transparent pixel
        EXPECT_EQ(GetPixel(dc, 30, 30), c.shown) << c.name;
        EXPECT_EQ(GetPixel(dc, 0, 0), kBlue) << c.name;
        DropCanvas();
    }
    plattest::SetThemes(true, true);
    plattest::SetCommonControlsVersion(600);
    EXPECT_EQ(UiGetCommonControlsVersion(), 600);
    plattest::SetSystemModuleMissing(u"comctl32.dll", true);
    EXPECT_EQ(UiGetCommonControlsVersion(), 0);
    plattest::SetSystemModuleMissing(u"comctl32.dll", false);
    DestroyWindow(pageWindow);
}

TEST_F(PreviewTest, ThePaletteIsUsedOnlyOnPaletteDisplays) {
    HDC dc = Canvas(4, 4, kBlack);
    UiForgetPreviewPaletteDisplay();
    EXPECT_EQ(UiPreviewPalette(nullptr, 0, 0), nullptr);
    for (int index : {0, 5, -1}) EXPECT_EQ(UiPreviewPalette(dc, index, kRed), nullptr) << index;

    plattest::SetPaletteDisplay(true);
    UiForgetPreviewPaletteDisplay();
    EXPECT_NE(UiPreviewPalette(nullptr, 0, 0), nullptr);
    EXPECT_EQ(UiPreviewPalette(dc, 3, RGB(1, 2, 3)), nullptr);
    HPALETTE previous = UiPreviewPalette(dc, -1, 0);
    ASSERT_NE(previous, nullptr);
    HPALETTE made = SelectPalette(dc, previous, FALSE);
    ASSERT_NE(made, nullptr);
    PALETTEENTRY entry{};
    EXPECT_EQ(GetPaletteEntries(made, 3, 1, &entry), 1u);
    EXPECT_EQ(entry.peRed, 1);
    EXPECT_EQ(entry.peGreen, 2);
    EXPECT_EQ(entry.peBlue, 3);
    DeleteObject(made);
}

// ---- Picture controls ----

// A feature module that records, at each event 56, the brightness in effect, and may
// answer one; it records the stamp events too.
struct Recorder {
    std::vector<int32_t> brightness;
    std::vector<WORD> values;
    std::vector<UiStampPreviewEvent> stamps;
    WORD answer = 0xFFFF;
};
Recorder* g_recorder = nullptr;

int RecordEvent(SettingsContext* ctx, int32_t event, void* param, void*) {
    if (!g_recorder) return 0;
    if (event == EXT_EVENT_PICTURE_BRIGHTNESS) {
        auto* e = static_cast<UiPictureBrightnessEvent*>(param);
        g_recorder->brightness.push_back(ctx->state->previewAdjust[0] + 50);
        g_recorder->values.push_back(e->value);
        e->answer = g_recorder->answer;
    } else if (event == EXT_EVENT_STAMP_PREVIEW) {
        g_recorder->stamps.push_back(*static_cast<UiStampPreviewEvent*>(param));
    }
    return 0;
}

class PictureControlTest : public PreviewTest {
protected:
    void SetUp() override {
        uitest::PageTest::SetUp();
        // Five N-up layouts of their own: the second one disabled while N-up is off.
        std::string model = DemoModelWith("*Exclusive: { QDV_qdmNUPType NULL NupOff NupLayoutRules",
                                          "*Item 190: { IDS_NUPTYPE_4IN1P1_P NupOff NULL NULL }\n"
                                          "*Exclusive: { QDV_qdmNUPType NULL NupOff Item190");
        ASSERT_TRUE(testkit::DropSetting(model, "QDV_qdmNUPType"));
        model += "*OpenUI *QDV_qdmNUPType: PickOne\n"
                 "*QDV_qdmNUPType IDS_NUPTYPE_2IN1P1_P: \"\"\n*QDV_qdmNUPType IDS_NUPTYPE_4IN1P1_P: \"\"\n"
                 "*QDV_qdmNUPType IDS_NUPTYPE_9IN1P1_P: \"\"\n*QDV_qdmNUPType IDS_NUPTYPE_16IN1P1_P: \"\"\n"
                 "*QDV_qdmNUPType IDS_NUPTYPE_BOOK1_P: \"\"\n"
                 "*DefaultQDV_qdmNUPType: IDS_NUPTYPE_2IN1P1_P\n*CloseUI\n";
        WriteModel(model);
        static FeatureModule module[1] = {};
        module[0].event = &RecordEvent;
        ExtSetModuleTableForTest(module, 1);
        g_recorder = &recorder_;
        ctx_ = UiContext();
        ASSERT_NE(ctx_, nullptr);
        ItemDescriptor* item = StgFindItem(ctx_, QDV_qdmNUPType);
        ASSERT_NE(item, nullptr);
        control_.kind = 2;
        control_.controlId = 2999;
        control_.symbolKey = int16_t(item->symbolKey);
        control_.node = const_cast<BYTE*>(StgGetItemNode(ctx_, control_.symbolKey));
        ASSERT_NE(control_.node, nullptr);
        for (const BYTE* o = MdlNodeData(static_cast<BYTE*>(control_.node)); o; o = MdlOptionNext(o))
            options_.push_back(UiGetChoiceValue(static_cast<BYTE*>(control_.node), o, nullptr));
        ASSERT_GE(options_.size(), 3u);
    }
    void TearDown() override {
        g_recorder = nullptr;
        PreviewTest::TearDown();
    }
    uint64_t Value() { return StgGetValueCode(ctx_, QDV_qdmNUPType, nullptr); }

    Recorder recorder_;
    ControlRecord control_{};
    std::vector<WORD> options_;
};

TEST_F(PictureControlTest, AClickStepsToTheNextOptionThatCanBeChosen) {
    // 2-in-1, 4-in-1 (disabled), 9-in-1, ...: from the first the click skips the second.
    StgSetValueCode(ctx_, QDV_qdmNUPType, options_[0]);
    EXPECT_EQ(UiPictureClick(ctx_, nullptr, &control_, WM_LBUTTONUP, 0, 0), 1);
    EXPECT_EQ(Value(), options_[2]);
    // From the last the click goes round to the first.
    StgSetValueCode(ctx_, QDV_qdmNUPType, options_.back());
    EXPECT_EQ(UiPictureClick(ctx_, nullptr, &control_, WM_LBUTTONUP, 0, 0), 1);
    EXPECT_EQ(Value(), options_[0]);
}

TEST_F(PictureControlTest, ASingleChoicePicturePaintsTheCurrentOptionAlone) {
    StgSetValueCode(ctx_, QDV_qdmNUPType, options_[2]);
    HDC dc = Canvas(120, 120, kGround);
    RECT rect{0, 0, 120, 120};
    EXPECT_EQ(UiPaintPictureControl(ctx_, nullptr, &control_, dc, &rect), 1);
    EXPECT_EQ(recorder_.values, std::vector<WORD>{options_[2]});
    auto painted = Pixels(dc, 0, 0, 120, 120);

    // The same picture painted alone gives the same pixels.
    Fill(dc, rect, kGround);
    ctx_->state->paintDc = dc;
    UiBeginPreviewCompose(ctx_);
    UiPaintPreview(ctx_, nullptr, &control_, nullptr, &rect, options_[2], 0, 1);
    UiEndPreviewCompose(ctx_, nullptr, &rect);
    ctx_->state->paintDc = nullptr;
    EXPECT_EQ(Pixels(dc, 0, 0, 120, 120), painted);
    Fill(dc, rect, kGround);
    EXPECT_NE(Pixels(dc, 0, 0, 120, 120), painted);  // something was painted
}

TEST_F(PictureControlTest, TheColourSampleTakesItsAdjustmentsFromTheListedSettings) {
    // Brightness from the copies setting: value code 0 gives 50, 10 gives 60.
    static KindDataColourSample sample{1, 0, 0, {QDV_dmCopies, 0, 0, 0, 0, 0}};
    control_.kindData = &sample;
    HDC dc = Canvas(60, 60, kGround);
    RECT rect{0, 0, 60, 60};
    for (uint64_t copies : {uint64_t{0}, uint64_t{10}}) {
        StgSetValueCode(ctx_, QDV_dmCopies, copies);
        recorder_.brightness.clear();
        UiPaintPictureControl(ctx_, nullptr, &control_, dc, &rect);
        ASSERT_FALSE(recorder_.brightness.empty());
        EXPECT_EQ(recorder_.brightness[0], int32_t(50 + copies));
    }
    // The adjustments and the background are back to neutral after the paint.
    for (int32_t delta : ctx_->state->previewAdjust) EXPECT_EQ(delta, 0);
    EXPECT_EQ(ctx_->state->paintDc, nullptr);
}

TEST_F(PictureControlTest, PaintingAPresetEntryLeavesTheSheetStateAsItWas) {
    // A module answers a brightness: the next picture is drawn plain, and nothing of the
    // answer outlives the paint.
    recorder_.answer = 20;
    ctx_->state->buttonFaceColour = int32_t(RGB(1, 2, 3));
    HDC dc = Canvas(60, 60, kGround);
    RECT rect{0, 0, 60, 60};
    StgSetValueCode(ctx_, QDV_qdmNUPType, options_[0]);
    UiPaintPictureControl(ctx_, nullptr, &control_, dc, &rect);
    EXPECT_EQ(ctx_->state->buttonFaceColour, int32_t(RGB(1, 2, 3)));
    for (int32_t delta : ctx_->state->previewAdjust) EXPECT_EQ(delta, 0);
    EXPECT_EQ(ctx_->state->previewPlainOnce, 0);
    EXPECT_EQ(ctx_->state->previewComposing, 0);
    EXPECT_EQ(ctx_->state->previewDc, nullptr);
}

}  // namespace
