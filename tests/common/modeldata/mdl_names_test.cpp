// The compiler's name binding answers as the settings helpers' symbol lookups do.
#include <cstring>

#include "common/settings/settings.h"
#include "tests/common/modeldata/mdl_test_util.h"

namespace {

TEST(NameBindingTest, AgreesWithTheSymbolLookupsForEveryName) {
    const ItemSymbolTable* items = TblItemSymbols();
    ASSERT_NE(items, nullptr);
    for (int i = 0; i < items->count; ++i) {
        const char* name = items->entries[i].name;
        const ItemSymbol* want = StgFindSymbol(name);
        MdlSettingSymbol got{};
        ASSERT_TRUE(MdlFindSetting(name, &got)) << name;
        EXPECT_EQ(got.itemId, want->item) << name;
        EXPECT_EQ(got.key, want->key) << name;
    }
    for (const ValueSymbolTable* table : {TblValueSymbols(), TblStringSymbols()}) {
        ASSERT_NE(table, nullptr);
        for (int i = 0; i < table->count; ++i) {
            const char* name = table->entries[i].name;
            WORD code = 0xABCD;
            ASSERT_TRUE(MdlFindOptionCode(name, &code)) << name;
            EXPECT_EQ(code, StgFindValueSymbolByName(name)->code) << name;
        }
    }
    MdlSettingSymbol s;
    WORD w;
    for (const char* unknown : {"", "qdv_dmPaperSize", "QDV_dmPaperSize ", "NO_SUCH_OPTION"}) {
        EXPECT_FALSE(MdlFindSetting(unknown, &s)) << unknown;
        EXPECT_FALSE(MdlFindOptionCode(unknown, &w)) << unknown;
    }
    EXPECT_FALSE(MdlFindSetting(nullptr, &s));
}

// Names are compared a word at a time: a difference in any one byte, at any
// length, tells two names apart, and equal names match.
TEST(NameBindingTest, NamesDifferingInAnyOneByteAreToldApart) {
    const std::string base = "QDV_qdmOutputOptionTypeFin1000_x";
    for (size_t n = 0; n <= base.size(); ++n) {
        const std::string a = base.substr(0, n);
        EXPECT_TRUE(MdlSameBytes(a.c_str(), std::string(a).c_str(), n)) << n;
        for (size_t i = 0; i < n; ++i) {
            std::string b = a;
            b[i] ^= 0x40;
            EXPECT_FALSE(MdlSameBytes(a.c_str(), b.c_str(), n)) << n << " at " << i;
            EXPECT_FALSE(MdlSameName(MdlNameOf(a.c_str()), b.c_str(), DWORD(n), MdlHashName(a.c_str(), n)))
                << n << " at " << i;
        }
        const MdlName name = MdlNameOf(a.c_str());
        EXPECT_TRUE(MdlSameName(name, a.c_str(), DWORD(n), MdlHashName(a.c_str(), n))) << n;
        if (n) {
            EXPECT_FALSE(MdlSameName(name, a.c_str(), DWORD(n - 1), name.hash)) << n;
        }
    }
}

TEST(NameBindingTest, DialogsAndMessagesByName) {
    WORD id = 0;
    ASSERT_TRUE(MdlFindDialogId("QDV_IDD_FINISH", &id));
    EXPECT_EQ(id, StgFindDialogByName(nullptr, "QDV_IDD_FINISH")->id);
    EXPECT_FALSE(MdlFindDialogId("QDV_dmPaperSize", &id));
    WORD key = 0;
    ASSERT_TRUE(MdlFindMessageKey("QDV_ScaleIllegalMessage", &key));
    EXPECT_EQ(key, 312);
    EXPECT_FALSE(MdlFindMessageKey("QDV_NoSuchMessage", &key));
}

// A focus target names a control by its symbol in one dialog of the static table: the
// control of a setting's symbol, or one of the dialog's own control symbols.
TEST(NameBindingTest, ControlsBySymbolInTheirDialog) {
    WORD id = 0;
    ASSERT_TRUE(MdlFindControlId("QDV_dmDefaultSource", 1002, &id));
    EXPECT_EQ(id, 2007);
    ASSERT_TRUE(MdlFindControlId("QDV_qdmFuncSelectPunch", 1004, &id));
    EXPECT_EQ(id, 2101);
    ASSERT_TRUE(MdlFindControlId("QDV_IDC_FINISH_01", 1004, &id));
    EXPECT_EQ(id, 2107);
    id = 7;
    EXPECT_FALSE(MdlFindControlId("QDV_qdmFuncSelectPunch", 1002, &id));  // not on that page
    EXPECT_FALSE(MdlFindControlId("QDV_dmDefaultSource", 0, &id));
    EXPECT_FALSE(MdlFindControlId("QDV_NoSuchSetting", 1002, &id));
    EXPECT_EQ(id, 7);
}

}  // namespace
