// The settings summary: which rows of the maintenance dialog's and the status dialog's
// lists the settings show, what a row shows, the continuation mark at the end of the
// room, plain texts with their line breaks, setting only a changed text, and the status
// and maintenance dialogs painting their summaries.
#include <algorithm>
#include <string>
#include <vector>

#include "data/summary_rows.h"
#include "tests/ui/module_page_fixture.h"
#include "ui/dialogs/dlg_summary.h"
#include "ui/engine/ui_apply.h"
#include "ui/engine/ui_binding.h"
#include "ui/engine/ui_item_window.h"
#include "ui/engine/ui_settings.h"

namespace {

using uitest::PageTest;

constexpr WORD kMaintenance = 1007, kPresetSummary = 2148;
constexpr WORD kStatus = 1020, kStatusList = 2248;
constexpr WORD kLimitationStatus = 4032, kLimitationText = 3164;
const std::u16string kMark = u"\u30fb\u30fb\u30fb\u30fb\u30fbetc";

std::vector<std::u16string> Lines(const std::u16string& text) {
    std::vector<std::u16string> lines;
    size_t start = 0;
    for (size_t at; (at = text.find(u"\r\n", start)) != std::u16string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    lines.push_back(text.substr(start));
    return lines;
}

// The driver's own feature modules, module 7 with the status dialog.
class SummaryTest : public uitest::DriverModulesTest {
protected:
    void TearDown() override {
        plattest::SetMessageSpy({});
        for (ControlRecord* control : attached_) control->window = nullptr;
        DriverModulesTest::TearDown();
    }

    // An edit window of the test standing as the control's window.
    HWND Attach(ControlRecord* control, const std::u16string& text, DWORD style = ES_MULTILINE) {
        EXPECT_NE(control, nullptr);
        if (!control) return nullptr;
        HWND window = CreateWindowExW(0, u"EDIT", text.c_str(), WS_CHILD | WS_VISIBLE | ES_READONLY | style, 0, 0,
                                      300, 200, host_, nullptr, nullptr, nullptr);
        control->window = window;
        attached_.push_back(control);
        return window;
    }
    static std::u16string WindowText(HWND window) {
        std::u16string text(DLG_SUMMARY_CCH + 1, u'\0');
        text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
        return text;
    }
    // The text the builder gives the control of the dialog.
    std::u16string Build(WORD dialogId, WORD controlId) {
        ControlRecord* control = Control(ctx_, dialogId, controlId);
        HWND window = control && control->window ? static_cast<HWND>(control->window) : Attach(control, u"");
        DlgBuildSummaryText(ctx_, StgFindDialog(ctx_, dialogId), control);
        return WindowText(window);
    }
    // The labels of the shown rows, in order: each line is taken for the label of the
    // list whose text is the longest start of the line.
    std::vector<WORD> Shown(WORD dialogId, WORD controlId) {
        auto* list = static_cast<const KindDataSummary*>(Control(ctx_, dialogId, controlId)->kindData);
        std::vector<WORD> labels;
        for (const std::u16string& line : Lines(Build(dialogId, controlId))) {
            WORD best = 0;
            size_t bestLength = 0;
            for (int r = 0; r < list->rowCount; ++r) {
                std::u16string label = UiString(ctx_, list->rows[r].label);
                if (!label.empty() && line.compare(0, label.size(), label) == 0 && label.size() > bestLength) {
                    best = list->rows[r].label;
                    bestLength = label.size();
                }
            }
            if (best) labels.push_back(best);
        }
        return labels;
    }
    static std::vector<WORD> Only(const std::vector<WORD>& labels, const std::vector<WORD>& wanted) {
        std::vector<WORD> out;
        for (WORD label : labels)
            for (WORD w : wanted)
                if (label == w) out.push_back(label);
        return out;
    }
    // The labels shown after the first row of label `from`, before the first of `to`.
    static std::vector<WORD> Between(const std::vector<WORD>& labels, WORD from, WORD to) {
        std::vector<WORD> out;
        bool in = false;
        for (WORD label : labels) {
            if (label == to && in) break;
            if (in) out.push_back(label);
            if (label == from) in = true;
        }
        return out;
    }
    void Set(WORD item, uint64_t value) { StgSetItemValue(ctx_, item, value); }
    std::u16string Format(WORD item) {
        WCHAR text[1025] = {};
        UiFormatItemValueText(ctx_, item, text, 1025);
        return text;
    }

    std::vector<ControlRecord*> attached_;
};

TEST_F(SummaryTest, ScaleRowsFollowTheScaleType) {
    const struct {
        uint64_t type;
        std::vector<WORD> rows;
    } kCases[] = {{1, {1008}}, {3, {1006, 1007}}, {2, {}}};
    for (const auto& c : kCases) {
        Set(QDV_qdmScaleType, c.type);
        EXPECT_EQ(Only(Shown(kMaintenance, kPresetSummary), {1006, 1007, 1008}), c.rows) << "scale type " << c.type;
    }
}

TEST_F(SummaryTest, StampBlockShowsTheRowsOfTheStampKind) {
    Set(QDV_qdmFuncSelectMargin, 0);
    const struct {
        uint64_t on, kind;
        std::vector<WORD> rows;
    } kCases[] = {
        // A text stamp: the first rows of the shared labels, then the text stamp's order.
        {1, 1, {1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028, 1029, 1030, 1031, 1032, 1033, 13075}},
        // An image stamp: the second rows of the shared labels.
        {1, 2, {1021, 1030, 1034, 1031, 1032, 1033, 13076}},
        {1, 3, {1035, 1036, 1033}},
        {0, 1, {}},
    };
    for (const auto& c : kCases) {
        Set(QDV_qdmFuncSelectWaterMark, c.on);
        Set(QDV_qdmWmKind, c.kind);
        EXPECT_EQ(Between(Shown(kMaintenance, kPresetSummary), 256, 258), c.rows)
            << "stamp " << c.on << " kind " << c.kind;
    }
}

TEST_F(SummaryTest, RowShowsItsValueOrTheSwitchTextWhileTheSwitchIsOff) {
    const std::u16string duplex = UiString(ctx_, 255);
    ASSERT_FALSE(duplex.empty());
    for (uint64_t on : {0, 1}) {
        Set(QDV_qdmFuncSelectDuplex, on);
        const std::u16string expected = duplex + Format(on ? QDV_wdmDuplexType : QDV_qdmFuncSelectDuplex);
        bool found = false;
        for (const std::u16string& line : Lines(Build(kMaintenance, kPresetSummary)))
            found = found || line == expected;
        EXPECT_TRUE(found) << "switch " << on << ": " << testkit::Utf8(expected);
    }
    Set(QDV_qdmFuncSelectDuplex, 0);
    EXPECT_NE(Format(QDV_qdmFuncSelectDuplex), Format(QDV_wdmDuplexType));
    // A row with neither switch nor value shows its label alone.
    Set(QDV_qdmFuncSelectMargin, 1);
    const std::vector<std::u16string> lines = Lines(Build(kMaintenance, kPresetSummary));
    EXPECT_NE(std::find(lines.begin(), lines.end(), UiString(ctx_, 1037)), lines.end());
}

TEST_F(SummaryTest, ColourBlocksFollowColourMatchingAndTheSystem) {
    const struct {
        uint64_t matching, icmType, os;
        int rows243, rows1113, rows1125, rows1104, rows1103, rows1057;
    } kCases[] = {
        // Colour matching off: only the matching-mode row of each of the four blocks.
        {0, 0, 2, 4, 0, 0, 0, 1, 0},
        {1, 1, 2, 0, 4, 4, 0, 1, 0},
        {1, 0, 3, 0, 4, 0, 1, 1, 0},
        // The older system shows no method, intent or matching rows, but the EMF row.
        {1, 1, 1, 0, 0, 0, 0, 0, 1},
    };
    for (const auto& c : kCases) {
        Set(QDV_qdmColorMatching, c.matching);
        Set(QDV_qdmICMType, c.icmType);
        Set(QDV_qdmOSKind, c.os);
        SCOPED_TRACE(testing::Message() << "matching " << c.matching << " type " << c.icmType << " os " << c.os);
        const std::vector<WORD> status = Shown(kStatus, kStatusList);
        EXPECT_EQ(Only(status, {243}).size(), size_t(c.rows243));
        EXPECT_EQ(Only(status, {1113}).size(), size_t(c.rows1113));
        EXPECT_EQ(Only(status, {1125}).size(), size_t(c.rows1125));
        EXPECT_EQ(Only(status, {1104}).size(), size_t(c.rows1104));
        EXPECT_EQ(Only(status, {1103}).size(), size_t(c.rows1103));
        EXPECT_EQ(Only(Shown(kMaintenance, kPresetSummary), {1057}).size(), size_t(c.rows1057));
    }
}

TEST_F(SummaryTest, MarginRowsFollowTheShiftDirection) {
    Set(QDV_qdmFuncSelectMargin, 1);
    const struct {
        uint64_t direction;
        std::vector<WORD> rows;
    } kCases[] = {{1, {1047, 1049}}, {2, {1048, 1049}}, {3, {1047, 1050}}, {4, {1048, 1050}}};
    for (const auto& c : kCases) {
        Set(QDV_qdmShiftDir, c.direction);
        EXPECT_EQ(Only(Shown(kMaintenance, kPresetSummary), {1047, 1048, 1049, 1050}), c.rows)
            << "direction " << c.direction;
    }
    Set(QDV_qdmFuncSelectMargin, 0);
    EXPECT_TRUE(Only(Shown(kMaintenance, kPresetSummary), {1037, 1045, 1046, 1047, 1048, 1049, 1050}).empty());
}

// Each row names its value in words and a length its unit: no bare length, no bare 0 or 1,
// no resolution of 0 on a printer whose resolution is a list, and the two N-up rows tell
// the kind and the layout apart.
TEST_F(SummaryTest, RowsNameTheirValuesAndUnits) {
    Set(QDV_qdmFuncSelectMargin, 1);
    Set(QDV_qdmShiftDir, 1);
    Set(QDV_qdmShiftMarginX, 1200);
    Set(QDV_qdmShiftMarginY, 0);
    Set(QDV_qdmMarginOdd, 1200);
    Set(QDV_qdmFuncSelectNup, 1);
    Set(QDV_qdmNUPPOSTKind, 2);
    Set(QDV_qdmNUPType, 33);  // 4 in 1, the first order
    Set(QDV_qdmDstResolutionW, 1200);
    Set(QDV_qdmFuncSelectTonerSave, 1);
    const struct {
        uint64_t unit;  // the display unit: 0 millimetres, 1 inches
        WORD dialog, control;
        std::vector<std::u16string> lines;
    } kCases[] = {
        {1,
         kMaintenance,
         kPresetSummary,
         {u"        Left: 1.00 in", u"        Top: 0.00 in", u"        Odd pages: 1.00 in", u"    Layout: 4 in 1",
          u"    Layout: 4 in 1, right then down"}},
        {0, kMaintenance, kPresetSummary, {u"        Left: 25.4 mm", u"        Top: 0.0 mm"}},
        {0,
         kStatus,
         kStatusList,
         {u"Resolution: 1200 dpi", u"Edge smoothing: Off", u"Black text: Off", u"Photo correction: Off",
          u"Toner save: On", u"Text as bitmap: Off"}},
    };
    for (const auto& c : kCases) {
        Set(QDV_qdmDspUnit, c.unit);
        const std::vector<std::u16string> lines = Lines(Build(c.dialog, c.control));
        for (const std::u16string& line : c.lines)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end())
                << c.dialog << " unit " << c.unit << ": " << testkit::Utf8(line);
    }
}

// The printer-language row shows while the model does not disable the language setting.
TEST_F(SummaryTest, PrinterLanguageRowFollowsTheModel) {
    const std::string rule = "*Exclusive: { QDV_qdmNUPType NULL NupOff";
    WriteModel(DemoModelWith(rule, "*Exclusive: { QDV_qdmEmulation DuplexOn NULL NULL NULL NULL NULL NULL }\n" + rule));
    StgFlushContextCache(1);
    MdlFreeModelCache();
    ctx_ = UiContext();
    ASSERT_NE(ctx_, nullptr);
    UiBindDialogTable(ctx_, nullptr);
    for (uint64_t duplex : {0, 1}) {
        Set(QDV_qdmFuncSelectDuplex, duplex);
        EXPECT_EQ(Only(Shown(kMaintenance, kPresetSummary), {1058}).size(), duplex ? 0u : 1u) << "duplex " << duplex;
    }
}

// A summary whose rows outgrow the room stops with the mark once less than 256
// characters are left, and shows no row after it.
TEST_F(SummaryTest, SummaryLongerThanTheRoomEndsWithTheMark) {
    ItemDescriptor* text = StgFindItem(ctx_, QDV_wdmWmChar);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(StgWriteItemText(ctx_, text, std::u16string(40, u'w').c_str()), nullptr);
    std::vector<SummaryRow> rows(2000, SummaryRow{1001, 0, WORD(text->symbolKey)});
    const KindDataSummary list{4, 0, 0, 0, int16_t(rows.size()), rows.data()};
    ControlRecord control{};
    control.controlId = 2248;
    control.kind = 1;
    control.kindData = &list;
    HWND window = Attach(&control, u"");
    attached_.pop_back();
    DlgBuildSummaryText(ctx_, StgFindDialog(ctx_, kStatus), &control);
    const std::u16string built = WindowText(window);

    const std::u16string row = UiString(ctx_, 1001) + Format(QDV_wdmWmChar);
    ASSERT_GT(built.size(), kMark.size() + 2);
    ASSERT_EQ(built.substr(built.size() - kMark.size() - 2), u"\r\n" + kMark);
    const size_t before = built.size() - kMark.size();
    EXPECT_LT(DLG_SUMMARY_CCH - int(before), 256);
    EXPECT_GE(DLG_SUMMARY_CCH - int(before - row.size() - 2), 256);
    const std::vector<std::u16string> lines = Lines(built.substr(0, before - 2));
    for (const std::u16string& line : lines) ASSERT_EQ(line, row);
}

TEST_F(SummaryTest, PlainTextsTurnBackslashNIntoLineBreaksWhenMultiLine) {
    const struct {
        WORD dialog, control;
        DWORD style;
        const char16_t* window;
        const char16_t* setting;  // the bound text setting's value, or null
        const char16_t* shown;
    } kCases[] = {
        {kLimitationStatus, kLimitationText, ES_MULTILINE, u"a\\nb", nullptr, u"a\r\nb"},
        {kLimitationStatus, kLimitationText, ES_MULTILINE, u"\\n\\\\nx\\", nullptr, u"\r\n\\\r\nx\\"},
        {kLimitationStatus, kLimitationText, 0, u"a\\nb", nullptr, u"a\\nb"},
        // A control bound to a text setting shows the setting's text.
        {kMaintenance, 2146, ES_MULTILINE, u"old", u"x\\ny", u"x\r\ny"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testkit::Utf8(c.window));
        ControlRecord* control = Control(ctx_, c.dialog, c.control);
        if (c.setting) {
            ASSERT_NE(StgWriteItemText(ctx_, UiControlItem(control), c.setting), nullptr);
        }
        HWND window = Attach(control, c.window, c.style);
        DlgBuildSummaryText(ctx_, StgFindDialog(ctx_, c.dialog), control);
        EXPECT_EQ(WindowText(window), c.shown);
    }
}

// Painting sets the text only when it changed, so that repainting comes to rest.
TEST_F(SummaryTest, TextIsSetOnlyWhenItChanged) {
    for (WORD dialog : {kLimitationStatus, kStatus}) {
        const WORD id = dialog == kStatus ? kStatusList : kLimitationText;
        ControlRecord* control = Control(ctx_, dialog, id);
        HWND window = Attach(control, u"a\\nb");
        int sets = 0;
        plattest::SetMessageSpy([&](HWND w, UINT message, WPARAM, LPARAM) {
            if (w == window && message == WM_SETTEXT) ++sets;
        });
        DlgBuildSummaryText(ctx_, StgFindDialog(ctx_, dialog), control);
        EXPECT_EQ(sets, 1) << dialog;
        DlgBuildSummaryText(ctx_, StgFindDialog(ctx_, dialog), control);
        EXPECT_EQ(sets, 1) << dialog;
        plattest::SetMessageSpy({});
    }
}

TEST_F(SummaryTest, WithoutBuffersTheControlKeepsItsText) {
    ControlRecord* control = Control(ctx_, kStatus, kStatusList);
    HWND window = Attach(control, u"kept");
    for (int failing : {1, 2}) {
        plattest::FailAllocationAfter(failing);
        DlgBuildSummaryText(ctx_, StgFindDialog(ctx_, kStatus), control);
        plattest::FailAllocationAfter(0);
        EXPECT_EQ(WindowText(window), u"kept") << failing;
    }
    DlgBuildSummaryText(ctx_, StgFindDialog(ctx_, kStatus), control);
    EXPECT_NE(WindowText(window), u"kept");
}

// Module 7's hook builds the status list on its paint and leaves every other dialog alone.
TEST_F(SummaryTest, StatusHookServesOnlyTheStatusList) {
    ControlRecord* list = Control(ctx_, kStatus, kStatusList);
    HWND listWindow = Attach(list, u"");
    ControlRecord* other = Control(ctx_, kLimitationStatus, kLimitationText);
    HWND otherWindow = Attach(other, u"a\\nb");
    EXPECT_EQ(DlgStatusDialogHook(ctx_, StgFindDialog(ctx_, kLimitationStatus), other, WM_PAINT, 0, 0, nullptr), 0);
    EXPECT_EQ(WindowText(otherWindow), u"a\\nb");
    EXPECT_EQ(DlgStatusDialogHook(ctx_, StgFindDialog(ctx_, kStatus), list, WM_SETFOCUS, 0, 0, nullptr), 0);
    EXPECT_EQ(WindowText(listWindow), u"");
    EXPECT_EQ(DlgStatusDialogHook(ctx_, StgFindDialog(ctx_, kStatus), list, WM_PAINT, 0, 0, nullptr), 0);
    EXPECT_EQ(WindowText(listWindow).rfind(UiString(ctx_, 1136), 0), 0u);
}

// The status dialog and the maintenance dialog, opened as the launcher opens them, show
// their summaries once painted.
TEST_F(SummaryTest, DialogsShowTheirSummariesWhenPainted) {
    const struct {
        WORD dialog, control;
        UINT firstLabel;
    } kCases[] = {{kStatus, kStatusList, 1136}, {kMaintenance, kPresetSummary, 1001}};
    for (const auto& c : kCases) {
        std::u16string seen;
        RunDialog(ctx_, c.dialog, [&](HWND dialog, int step) {
            if (step == 0) {
                plattest::PumpMessages();
                seen = WindowText(GetDlgItem(dialog, c.control));
                SendMessageW(dialog, WM_COMMAND, c.dialog == kStatus ? IDOK : 8, 0);
            }
        });
        EXPECT_EQ(seen.rfind(UiString(ctx_, c.firstLabel), 0), 0u) << c.dialog << ": " << testkit::Utf8(seen);
        EXPECT_NE(seen.find(u"\r\n"), std::u16string::npos) << c.dialog;
    }
}

}  // namespace
