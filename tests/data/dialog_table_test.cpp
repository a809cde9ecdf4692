// The dialog table: the 79 records in table order and their symbols.
#include <gtest/gtest.h>

#include <set>

#include "tests/data/table_helpers.h"

namespace {

using namespace tbltest;

struct DialogRow {
    int id;
    const char* name;
    int flags;
    int help;   // 0: none
    int controls;
};

const DialogRow kRows[] = {
    {1001, "QDV_IDD_PRESET", 0x0001, 20101, 42},
    {1002, "QDV_IDD_BASIC", 0x0011, 22001, 54},
    {1003, "QDV_IDD_EDIT", 0x0011, 22301, 45},
    {1004, "QDV_IDD_FINISH", 0x0011, 22701, 30},
    {1005, "QDV_IDD_OTHERS", 0x0011, 22801, 20},
    {1006, "QDV_IDD_PRINTQUALITY", 0x0001, 21401, 39},
    {1010, "QDV_IDD_DIALOG_INIT", 0x0005, 20301, 49},
    {1011, "QDV_IDD_DIALOG_OPTION", 0x0006, 21001, 27},
    {1009, "QDV_IDD_TTF", 0x0002, 23201, 10},
    {1008, "QDV_IDD_USER_CODE", 0x0002, 23301, 5},
    {1015, "QDV_IDD_DIALOG_PRINTPOST", 0x0006, 20801, 23},
    {1007, "QDV_IDD_MAINTENANCE", 0x0004, 20201, 14},
    {1012, "QDV_IDD_DIALOG_ROTATION", 0x0004, 20401, 8},
    {1013, "QDV_IDD_DIALOG_UNIT", 0x0004, 20501, 6},
    {1014, "QDV_IDD_DIALOG_SORT", 0x0004, 20601, 11},
    {1016, "QDV_IDD_DIALOG_ACTION", 0x0004, 20701, 14},
    {1017, "QDV_IDD_DIALOG_FREESIZE", 0x0004, 20901, 40},
    {1018, "QDV_IDD_DIALOG_SCALE", 0x0004, 21101, 13},
    {1019, "QDV_IDD_DIALOG_PRINTTYPE", 0x0004, 21201, 27},
    {1020, "QDV_IDD_DIALOG_STATUS", 0x0004, 0, 3},
    {1021, "QDV_IDD_DIALOG_USER_PQC", 0x0020, 21601, 36},
    {1038, "QDV_IDD_DIALOG_USER_BALANCE", 0x0020, 23601, 25},
    {4010, "QDV_IDD_DIALOG_USER_ICMMODE", 0x0020, 23402, 17},
    {4011, "QDV_IDD_CMMADDPROFILE", 0x0004, 23403, 8},
    {4012, "QDV_IDD_CMMMODPROFILE", 0x0004, 23403, 8},
    {4013, "QDV_IDD_DIALOG_ORIENTATION", 0x0004, 0, 11},
    {1029, "QDV_IDD_DIALOG_USER_OTHERS", 0x0020, 21801, 15},
    {4004, "QDV_IDD_DIALOG_USER_TTF", 0x0004, 21402, 13},
    {1022, "QDV_IDD_DIALOG_STAMP_CHAR", 0x0004, 22401, 33},
    {1023, "QDV_IDD_DIALOG_STAMP_IMAGE", 0x0004, 22501, 20},
    {1024, "QDV_IDD_DIALOG_MARGIN", 0x0004, 22601, 68},
    {1030, "QDV_IDD_DIALOG_COVER", 0x0004, 22101, 23},
    {1031, "QDV_IDD_DIALOG_MARK", 0x0004, 22201, 21},
    {1034, "QDV_IDD_DIALOG_REMOTE", 0x0004, 23001, 10},
    {1035, "QDV_IDD_DIALOG_ADDRESS", 0x0004, 23101, 13},
    {1036, "QDV_IDD_DIALOG_ICM", 0x0004, 0, 4},
    {1037, "QDV_IDD_DIALOG_OVERLAY", 0x0004, 23501, 12},
    {1039, "QDV_IDD_DIALOG_INPUT_HFSTRING", 0x0004, 0, 5},
    {1040, "QDV_IDD_DIALOG_COMMAND", 0x0004, 23701, 10},
    {1041, "QDV_IDD_DIALOG_FREESIZE_INPUT", 0x0004, 23901, 37},
    {1042, "QDV_IDD_CVRMARK", 0x0004, 0, 26},
    {1043, "QDV_IDD_DIALOG_BACKCOVER", 0x0004, 0, 24},
    {1044, "QDV_IDD_DIALOG_CHAPTER", 0x0004, 0, 37},
    {4014, "QDV_IDD_DIALOG_REVERSECOVER", 0x0004, 0, 22},
    {4015, "QDV_IDD_DIALOG_CREATE_MIDFILES", 0x8000, 0, 10},
    {4016, "QDV_IDD_MASTERPRINT", 0x0004, 0, 26},
    {4017, "QDV_IDD_DIALOG_ILLEGALCOPY_PROTECT", 0x0004, 0, 45},
    {4018, "QDV_IDD_DIALOG_PAPER_POS", 0x0004, 0, 10},
    {4019, "QDV_IDD_ADVANCED", 0x0004, 0, 12},
    {4020, "QDV_IDD_DIALOG_ATPASSWORD_INPUT", 0x0004, 0, 5},
    {4021, "QDV_IDD_DIALOG_NETWORK_KEY_INPUT", 0x0004, 0, 5},
    {4022, "QDV_IDD_DIALOG_AUTHENTICATION", 0x0004, 0, 12},
    {4023, "QDV_IDD_UTILITY", 0x0004, 0, 11},
    {4024, "QDV_IDD_DIALOG_DENSITY", 0x0004, 0, 18},
    {4025, "QDV_IDD_DIALOG_IMAGEOVERLAY", 0x0004, 0, 18},
    {4026, "QDV_IDD_DIALOG_ROTATION2", 0x0004, 0, 11},
    {4027, "QDV_IDD_DIALOG_VERSION2", 0x0004, 0, 3},
    {4028, "QDV_IDD_DIALOG_ROTATION3", 0x0004, 0, 21},
    {4029, "QDV_IDD_DIALOG_DISKLIMIT", 0x0004, 0, 3},
    {4030, "QDV_IDD_MASTERPRINT2", 0x0004, 0, 35},
    {4031, "QDV_IDD_DIALOG_LIMITATION", 0x0004, 0, 21},
    {4032, "QDV_IDD_DIALOG_LIMITATION_STATUS", 0x0004, 0, 3},
    {4033, "QDV_IDD_DIALOG_EXTENSIONS", 0x0004, 0, 2},
    {4034, "QDV_IDD_DIALOG_FOLDING", 0x0004, 0, 21},
    {1065, "QDV_IDD_DIALOG_HIDDEN_FUNC", 0x0004, 0, 3},
    {1032, "QDV_IDD_DIALOG_SAVE_PRESET", 0x0004, 21301, 7},
    {1033, "QDV_IDD_DIALOG_SAVE_USER", 0x0004, 21901, 8},
    {1025, "QDV_IDD_DIALOG_VERSION", 0x0004, 0, 13},
    {1026, "QDV_IDD_DIALOG_USERCODE_CHANGE", 0x0004, 0, 3},
    {1027, "QDV_IDD_DIALOG_USERCODE_INPUT", 0x0004, 0, 6},
    {1028, "QDV_IDD_DIALOG_USERCODE_CONFIRMATION", 0x0004, 0, 5},
    {4005, "QDV_IDD_DIALOG_PASSWORD_INPUT", 0x0004, 0, 5},
    {4006, "QDV_IDD_DLG_STATUS", 0x0004, 0, 1},
    {4001, "QDV_FILEOPEN", 0x0100, 0, 12},
    {4002, "QDV_QSTOPENSAVE", 0x0200, 0, 15},
    {4003, "QDV_FILEREFER", 0x0400, 0, 12},
    {4007, "QDV_QPOSAVE", 0x0800, 0, 13},
    {4008, "QDV_QPOREFER", 0x1000, 0, 12},
    {4009, "QDV_FILESAVE", 0x2000, 0, 12},
};

TEST(DialogTable, AllRecordsInTableOrder) {
    ASSERT_EQ(TblDialogCount(), 79);
    ASSERT_EQ(sizeof(kRows) / sizeof(kRows[0]), 79u);
    const DialogRecord* d = TblDialogs();
    int controls = 0;
    for (int i = 0; i < 79; ++i) {
        const DialogRow& r = kRows[i];
        EXPECT_EQ(d[i].id, r.id) << i;
        EXPECT_STREQ(d[i].name, r.name) << r.id;
        EXPECT_EQ(d[i].flags, r.flags) << r.id;
        EXPECT_EQ(d[i].helpId, static_cast<uint64_t>(r.help)) << r.id;
        EXPECT_EQ(TblDialogPlannedControls(i), r.controls) << r.id;
        controls += TblDialogPlannedControls(i);
    }
    EXPECT_EQ(controls, 1397);
    EXPECT_EQ(d[79].id, 0);   // the end record
    EXPECT_EQ(TblDialogPlannedControls(79), 0);
    EXPECT_EQ(TblDialogPlannedControls(-1), 0);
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

// The control lists are defined with the dialogs themselves; until then every record is empty.
TEST(DialogTable, ControlListsAreEmpty) {
    const DialogRecord* d = TblDialogs();
    for (int i = 0; i <= TblDialogCount(); ++i) {
        EXPECT_EQ(d[i].controls, nullptr) << d[i].id;
        EXPECT_EQ(d[i].controlCount, 0) << d[i].id;
        EXPECT_EQ(d[i].page, nullptr) << d[i].id;
        EXPECT_EQ(d[i].modal, 0) << d[i].id;
    }
}

}  // namespace
