// Owner-drawn lists: the check list's rows, their pictures and toggling, and the
// preset list, whose drawing loads each preset for the while and puts everything back.
#include <cstring>
#include <vector>

#include "common/persist/prs_user_lists.h"
#include "data/item_ids.h"
#include "tests/ui/page_fixture.h"
#include "ui/setup/ui_build.h"

namespace {

// The demo model with a preset selector of sixteen presets.
std::string PresetModel() {
    std::string node = "*OpenUI *QDV_qdmPresetNo: PickOne\n";
    for (int i = 0; i < 16; ++i) node += "*QDV_qdmPresetNo IDS_PRESETNO_" + std::to_string(i) + ": \"\"\n";
    node += "*DefaultQDV_qdmPresetNo: IDS_PRESETNO_0\n*CloseUI: *QDV_qdmPresetNo\n";
    return uitest::DemoModelTextWith("*% ---- Orientation", node + "*% ---- Orientation");
}

class OwnerDrawnListTest : public uitest::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        WriteModel(PresetModel());
        ctx_ = UiContext();
        ASSERT_NE(ctx_, nullptr);
    }
    void TearDown() override {
        if (dc_) DeleteDC(dc_);
        if (bitmap_) DeleteObject(bitmap_);
        PageTest::TearDown();
    }
    // A memory DC of 200 x 40 pixels filled with black.
    HDC Canvas() {
        HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        bitmap_ = CreateCompatibleBitmap(screen, 200, 40);
        ReleaseDC(nullptr, screen);
        SelectObject(dc_, bitmap_);
        RECT all{0, 0, 200, 40};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return dc_;
    }
    // True when the DC shows the UI resource picture at its top-left corner: its
    // transparent pixels (the key colour 0x3300CC) show what lay under it.
    bool ShowsPicture(HDC dc, WORD picture) {
        HMODULE neutral = LoadLibraryW(UiGetNeutralResourcePath(ctx_));
        HBITMAP bitmap = LoadBitmapW(neutral, MAKEINTRESOURCEW(picture));
        FreeLibrary(neutral);
        EXPECT_NE(bitmap, nullptr) << picture;
        if (!bitmap) return false;
        BITMAP info{};
        GetObjectW(bitmap, sizeof info, &info);
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, bitmap);
        bool same = info.bmWidth > 0;
        for (int y = 0; same && y < info.bmHeight; ++y)
            for (int x = 0; same && x < info.bmWidth; ++x) {
                const COLORREF stored = GetPixel(source, x, y);
                same = stored == 0x3300CC ? GetPixel(dc, x, y) != stored : GetPixel(dc, x, y) == stored;
            }
        SelectObject(source, old);
        DeleteDC(source);
        DeleteObject(bitmap);
        return same;
    }

    SettingsContext* ctx_ = nullptr;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
};

// A check list of the paper node's options whose rows show on/off settings.
struct CheckList {
    HWND page = nullptr, list = nullptr;
    DialogRecord record{};
    ControlRecord control{};
    // A row for each of the twenty papers: the nine, the custom size and the ten user sizes.
    uint16_t items[20] = {QDV_qdmFuncSelectDuplex, QDV_qdmFuncSelectNup,    QDV_qdmFuncSelectStaple,
                          QDV_qdmFuncSelectPunch,  QDV_qdmFuncSelectDuplex, QDV_qdmFuncSelectDuplex,
                          QDV_qdmFuncSelectDuplex, QDV_qdmFuncSelectDuplex, QDV_qdmFuncSelectDuplex,
                          QDV_qdmFuncSelectDuplex, QDV_qdmFuncSelectDuplex, QDV_qdmFuncSelectDuplex,
                          QDV_qdmFuncSelectDuplex, QDV_qdmFuncSelectDuplex, QDV_qdmFuncSelectDuplex,
                          QDV_qdmFuncSelectDuplex, QDV_qdmFuncSelectDuplex, QDV_qdmFuncSelectDuplex,
                          QDV_qdmFuncSelectDuplex, QDV_qdmFuncSelectDuplex};
};

void MakeCheckList(SettingsContext* ctx, HWND host, CheckList* c) {
    c->page = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, host, nullptr, nullptr, nullptr);
    c->list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0, 200,
                              100, c->page, reinterpret_cast<HMENU>(uintptr_t(2164)), nullptr, nullptr);
    c->record.id = 1011;
    c->record.page = c->page;
    c->control.controlId = 2164;
    c->control.kind = 49;
    c->control.window = c->list;
    c->control.symbolKey = int16_t(StgFindItem(ctx, QDV_dmPaperSize)->symbolKey);
    c->control.node = const_cast<BYTE*>(MdlFindNode(QDV_dmPaperSize, ctx));
    c->control.kindData = c->items;
    UiFillOwnerDrawnList(ctx, &c->record, &c->control);
}

// A row whose item is on shows the checked picture, its disabled form while the
// control is disabled; the text stands two text heights from the left.
TEST_F(OwnerDrawnListTest, ACheckListRowShowsTheCheckPictureOfItsItem) {
    CheckList c;
    MakeCheckList(ctx_, host_, &c);
    ASSERT_EQ(SendMessageW(c.list, LB_GETCOUNT, 0, 0), 20);
    StgSetValueCode(ctx_, QDV_qdmFuncSelectDuplex, 1);
    StgSetValueCode(ctx_, QDV_qdmFuncSelectNup, 0);
    const struct {
        UINT row;
        uint16_t state;
        WORD picture;
    } cases[] = {{0, 0, 7003}, {0, 4, 7004}, {1, 0, 7001}, {1, 4, 7002}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "row " << k.row << " state " << k.state);
        c.control.state = k.state;
        HDC dc = Canvas();
        DRAWITEMSTRUCT item{ODT_LISTBOX, 2164, k.row, ODA_DRAWENTIRE, 0, c.list, dc, {0, 0, 200, 20},
                            ULONG_PTR(SendMessageW(c.list, LB_GETITEMDATA, k.row, 0))};
        plattest::ClearTextLog();
        EXPECT_EQ(UiCheckListMessage(ctx_, &c.record, &c.control, WM_DRAWITEM, 2164, reinterpret_cast<LPARAM>(&item)),
                  1);
        EXPECT_TRUE(ShowsPicture(dc, k.picture));
        auto texts = plattest::TextLog();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].color, GetSysColor(k.state ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
        EXPECT_GT(texts[0].box.left, 0);
        DeleteDC(dc_);
        dc_ = nullptr;
        DeleteObject(bitmap_);
        bitmap_ = nullptr;
    }
}

// Space toggles the selected row's item; without a selection nothing is toggled, and
// either way the sheet hears that the page changed.
TEST_F(OwnerDrawnListTest, SpaceTogglesTheSelectedRowAndAlwaysMarksThePageChanged) {
    CheckList c;
    MakeCheckList(ctx_, host_, &c);
    std::vector<HWND> changed;
    plattest::SetMessageSpy([&](HWND window, UINT message, WPARAM wParam, LPARAM) {
        if (window == host_ && message == PSM_CHANGED) changed.push_back(reinterpret_cast<HWND>(wParam));
    });
    StgSetValueCode(ctx_, QDV_qdmFuncSelectNup, 0);
    SendMessageW(c.list, LB_SETCURSEL, WPARAM(-1), 0);
    uint64_t before = StgGetValueCode(ctx_, QDV_qdmFuncSelectDuplex, nullptr);
    EXPECT_EQ(UiCheckListMessage(ctx_, &c.record, &c.control, WM_CHAR, VK_SPACE, 0), 0);
    EXPECT_EQ(StgGetValueCode(ctx_, QDV_qdmFuncSelectDuplex, nullptr), before);
    EXPECT_EQ(StgGetValueCode(ctx_, QDV_qdmFuncSelectNup, nullptr), 0u);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], c.page);

    SendMessageW(c.list, LB_SETCURSEL, 1, 0);
    UiCheckListMessage(ctx_, &c.record, &c.control, WM_CHAR, VK_SPACE, 0);
    EXPECT_EQ(StgGetValueCode(ctx_, QDV_qdmFuncSelectNup, nullptr), 1u);
    UiCheckListMessage(ctx_, &c.record, &c.control, WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(StgGetValueCode(ctx_, QDV_qdmFuncSelectNup, nullptr), 0u);
    // A disabled list toggles nothing.
    c.control.state = 4;
    UiCheckListMessage(ctx_, &c.record, &c.control, WM_CHAR, VK_SPACE, 0);
    EXPECT_EQ(StgGetValueCode(ctx_, QDV_qdmFuncSelectNup, nullptr), 0u);
    EXPECT_EQ(changed.size(), 4u);
    plattest::SetMessageSpy({});
}

// Drawing every preset entry, the selected one included, leaves the settings, the
// change marks, the written flag, the history and the preview background as they were.
TEST_F(OwnerDrawnListTest, DrawingThePresetsLeavesEverySettingAsItWas) {
    // Three presets in the index: the list shows three of the node's sixteen options.
    CreateDirectoryW(u"C:\\_vdlx", nullptr);
    for (const char16_t* name : {u"Office", u"Draft", u"Booklet"})
        ASSERT_TRUE(PrsAddPresetListEntry(ctx_, u"", name, u""));
    ASSERT_EQ(PrsGetPresetCount(ctx_), 3);
    HWND page = MakePage(ctx_, 1001);
    ASSERT_NE(page, nullptr);
    plattest::PumpMessages();
    HWND list = GetDlgItem(page, 2001);
    LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 2, 0), 121);
    // Something changed and marked, and a history step to keep.
    StgPushHistory(ctx_);
    StgSetValueCode(ctx_, QDV_dmPaperSize, 40);
    ctx_->state->dirty = 1;
    ctx_->state->buttonFaceColour = 0x123456;
    std::vector<BYTE> settings(sizeof(SettingsBuffer)), step0(sizeof(SettingsBuffer)), step1(sizeof(SettingsBuffer));
    std::memcpy(settings.data(), ctx_->buffer, settings.size());
    std::memcpy(step0.data(), ctx_->state->history[0], step0.size());
    std::memcpy(step1.data(), ctx_->state->history[1], step1.size());
    std::vector<uint64_t> marks;
    for (int i = 0; i < ctx_->itemTable->count; ++i) marks.push_back(ctx_->itemTable->items[i].stateBits & 3);
    ASSERT_EQ(StgFindItem(ctx_, QDV_dmPaperSize)->stateBits & 3, 1u);

    ControlRecord* control = Control(ctx_, 1001, 2001);
    DialogRecord* record = StgFindDialog(ctx_, 1001);
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    HDC dc = Canvas();
    for (LRESULT i = 0; i < count; ++i) {
        for (UINT action : {UINT(ODA_DRAWENTIRE), UINT(ODA_SELECT)}) {
            DRAWITEMSTRUCT item{ODT_LISTBOX, 2001, UINT(i), action, i == 0 ? UINT(ODS_SELECTED) : 0u, list, dc,
                                {0, 0, 108, 107}, ULONG_PTR(SendMessageW(list, LB_GETITEMDATA, WPARAM(i), 0))};
            EXPECT_EQ(UiPresetListMessage(ctx_, record, control, WM_DRAWITEM, 2001, reinterpret_cast<LPARAM>(&item)),
                      1);
        }
    }
    EXPECT_EQ(std::memcmp(settings.data(), ctx_->buffer, settings.size()), 0);
    EXPECT_EQ(std::memcmp(step0.data(), ctx_->state->history[0], step0.size()), 0);
    EXPECT_EQ(std::memcmp(step1.data(), ctx_->state->history[1], step1.size()), 0);
    for (int i = 0; i < ctx_->itemTable->count; ++i)
        ASSERT_EQ(ctx_->itemTable->items[i].stateBits & 3, marks[size_t(i)]) << ctx_->itemTable->items[i].id;
    EXPECT_EQ(ctx_->state->dirty, 1u);
    EXPECT_EQ(ctx_->state->buttonFaceColour, 0x123456);
    DestroyWindow(page);
}

}  // namespace

namespace {

// Choosing a preset stores its number as the preset setting and keeps no extra
// history step.
TEST_F(OwnerDrawnListTest, ChoosingAPresetStoresItsNumber) {
    CreateDirectoryW(u"C:\\_vdlx", nullptr);
    for (const char16_t* name : {u"Office", u"Draft", u"Booklet"})
        ASSERT_TRUE(PrsAddPresetListEntry(ctx_, u"", name, u""));
    HWND page = MakePage(ctx_, 1001);
    ASSERT_NE(page, nullptr);
    plattest::PumpMessages();
    HWND list = GetDlgItem(page, 2001);
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 3);
    std::vector<BYTE> step0(sizeof(SettingsBuffer));
    std::memcpy(step0.data(), ctx_->state->history[0], step0.size());
    SendMessageW(list, LB_SETCURSEL, 2, 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(2001, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    plattest::PumpMessages();
    EXPECT_EQ(StgGetValueCode(ctx_, QDV_qdmPresetNo, nullptr), 121u);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(std::memcmp(step0.data(), ctx_->state->history[0], step0.size()), 0);
    DestroyWindow(page);
}

}  // namespace

namespace {

// An option list of a setting keeps each option's text beside its value, and a list
// without pictures shows that text (the orientation list of dialog 4013).
TEST_F(OwnerDrawnListTest, AnOptionListKeepsAndShowsItsOptionsTexts) {
    HWND page = MakePage(ctx_, 4013);
    ASSERT_NE(page, nullptr);
    ShowWindow(page, SW_SHOW);
    plattest::PumpMessages();
    HWND list = GetDlgItem(page, 2466);
    auto texts = plattest::Items(list);
    auto data = plattest::ItemData(list);
    ASSERT_EQ(texts.size(), 2u);
    ASSERT_EQ(data.size(), 2u);
    for (size_t i = 0; i < texts.size(); ++i) {
        WCHAR text[STG_TEXT_CCH];
        StgLoadUiString(ctx_, UINT(data[i]), text, STG_TEXT_CCH, 1);
        EXPECT_FALSE(texts[i].empty());
        EXPECT_EQ(texts[i], std::u16string(text));
    }
    plattest::ClearTextLog();
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    std::vector<std::u16string> drawn;
    for (const auto& t : plattest::TextLog())
        if (t.window == list) drawn.push_back(t.text);
    // The rows that the list has room for, from the top.
    ASSERT_FALSE(drawn.empty());
    ASSERT_LE(drawn.size(), texts.size());
    for (size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(drawn[i], texts[i]);
    DestroyWindow(page);
}

}  // namespace
