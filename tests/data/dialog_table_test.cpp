// The dialog table: well-formed records, the dialogs the system names, their symbols.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "data/dialog_ids.h"
#include "tests/data/table_helpers.h"

namespace {

using namespace tbltest;

// The table holds 79 dialogs and an end record; every dialog has a name of its
// symbol family, known flags, a help id of the help ranges or none, and controls.
TEST(DialogTable, RecordsAreWellFormed) {
    ASSERT_EQ(TblDialogCount(), 79);
    const DialogRecord* d = TblDialogs();
    for (int i = 0; i < TblDialogCount(); ++i) {
        SCOPED_TRACE(d[i].id);
        ASSERT_NE(d[i].name, nullptr);
        EXPECT_EQ(std::string(d[i].name).rfind("QDV_", 0), 0u) << d[i].name;
        EXPECT_TRUE((d[i].id >= 1001 && d[i].id <= 1065) || (d[i].id >= 4001 && d[i].id <= 4034));
        EXPECT_NE(d[i].flags, 0);
        EXPECT_TRUE(d[i].helpId == 0 || (d[i].helpId >= 20000 && d[i].helpId < 24000)) << d[i].helpId;
        EXPECT_GT(TblDialogPlannedControls(i), 0);
    }
    EXPECT_EQ(d[TblDialogCount()].id, 0);  // the end record
    EXPECT_EQ(TblDialogPlannedControls(TblDialogCount()), 0);
    EXPECT_EQ(TblDialogPlannedControls(-1), 0);
}

// The six file dialogs carry one class bit each; the pages come first.
TEST(DialogTable, DialogsTheSystemNames) {
    const DialogRecord* d = TblDialogs();
    EXPECT_EQ(d[0].id, 1001);
    EXPECT_STREQ(d[0].name, "QDV_IDD_PRESET");
    EXPECT_EQ(d[0].flags, 0x0001);
    EXPECT_EQ(d[0].helpId, 20101u);
    std::set<int> fileClasses;
    for (int i = 0; i < TblDialogCount(); ++i) {
        int bits = d[i].flags & 0x3f00;
        if (!bits) continue;
        EXPECT_EQ(bits & (bits - 1), 0) << d[i].name;
        EXPECT_TRUE(fileClasses.insert(bits).second) << d[i].name;
        EXPECT_EQ(d[i].helpId, 0u) << d[i].name;
    }
    EXPECT_EQ(fileClasses, (std::set<int>{0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000}));
}

// Each dialog is named by its own symbol, which belongs to no item; ids are unique.
TEST(DialogTable, SymbolsAndIds) {
    std::set<int> ids;
    const DialogRecord* d = TblDialogs();
    for (int i = 0; i < TblDialogCount(); ++i) {
        EXPECT_TRUE(ids.insert(d[i].id).second) << d[i].id;
        const ItemSymbol* s = SymbolByKey(d[i].symbolKey);
        ASSERT_NE(s, nullptr) << d[i].name;
        EXPECT_STREQ(s->name, d[i].name);
        EXPECT_EQ(s->item, 0) << d[i].name;
    }
}

// The run-time fields of the static records start empty; the controls are the authored
// records, at most as many as the system defines for the dialog.
TEST(DialogTable, RunTimeFieldsStartEmpty) {
    const DialogRecord* d = TblDialogs();
    for (int i = 0; i <= TblDialogCount(); ++i) {
        EXPECT_EQ(d[i].page, nullptr) << d[i].id;
        EXPECT_EQ(d[i].modal, 0) << d[i].id;
        EXPECT_EQ(d[i].controls == nullptr, d[i].controlCount == 0) << d[i].id;
    }
}

// The generated names lead to the records they name: a dialog's name to its record, a
// control's name to the control of that id in the dialog, which shows the symbol the
// name was made from; an id that stands for different controls in different dialogs has
// one name for each, an id that means one control in every dialog one name for all.
TEST(DialogTable, GeneratedNamesLeadToTheirRecords) {
    struct Case {
        int dialog;
        int control;
        const char* symbol;
    };
    const Case cases[] = {
        {DLGID_PRESET, CTLID_PRESET_qdmPresetNo, "QDV_qdmPresetNo"},
        {DLGID_BASIC, CTLID_BASIC_qdmPresetNo, "QDV_qdmPresetNo"},
        {DLGID_MAINTENANCE, CTLID_wdmMaintenanceSlot, "QDV_wdmMaintenanceSlot"},
        {DLGID_PRESET, CTLID_PRESET_04, "QDV_IDC_PRESET_04"},
        {DLGID_BASIC, CTLID_BASIC_05, "QDV_IDC_BASIC_05"},
        {DLGID_BASIC, CTLID_STAMP_PREVIEW, "QDV_IDC_BASIC_03"},
        {DLGID_EDIT, CTLID_STAMP_PREVIEW, "QDV_IDC_EDIT_03"},
        {DLGID_DIALOG_OPTION, CTLID_wdmOptionList, "QDV_wdmOptionList"},
    };
    static_assert(CTLID_PRESET_04 == CTLID_BASIC_05);
    const DialogRecord* d = TblDialogs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        const DialogRecord* dialog = nullptr;
        for (int i = 0; i < TblDialogCount(); ++i)
            if (d[i].id == c.dialog) dialog = &d[i];
        ASSERT_NE(dialog, nullptr);
        const ControlRecord* control = nullptr;
        for (int i = 0; i < dialog->controlCount; ++i)
            if (dialog->controls[i].controlId == c.control) control = &dialog->controls[i];
        ASSERT_NE(control, nullptr);
        const ItemSymbol* s = SymbolByKey(control->symbolKey);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->name, c.symbol);
    }
}

}  // namespace
