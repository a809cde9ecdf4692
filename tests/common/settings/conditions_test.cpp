// Condition chains evaluated on a context's current item values.
#include <cstring>

#include "data/tables.h"
#include "tests/common/settings/settings_fixture.h"

namespace {

class ConditionsTest : public settingstest::ContextTest {};

// COLLATE's SORT value is offered with a hard disk, or with 128 MB and no
// large-capacity tray, or with 192 MB or more.
TEST_F(ConditionsTest, ChainReadsTheContextsItems) {
    const PjlCommandTable* table = PjlGetCommandTable(nullptr);
    const PjlCommandRecord* collate = nullptr;
    for (int i = 0; i < table->count; ++i)
        if (std::strcmp(table->records[i].name, "COLLATE") == 0) collate = &table->records[i];
    ASSERT_NE(collate, nullptr);
    const ConditionChain* sort = PjlCommandValueList(collate)->entries[0].condition;
    SettingsContext* ctx = Keep();
    const struct {
        DWORD disk, memory, tray;
        BOOL holds;
    } cases[] = {
        {0, 64, 0, FALSE}, {1, 64, 0, TRUE}, {0, 128, 0, TRUE}, {0, 128, 1, FALSE}, {0, 384, 1, TRUE},
    };
    for (const auto& c : cases) {
        StgSetItemValue(ctx, 10070, c.disk);
        StgSetItemValue(ctx, 10012, c.memory);
        StgSetItemValue(ctx, 10064, c.tray);
        EXPECT_EQ(MdlEvalConditionChain(ctx, sort), c.holds) << c.disk << " " << c.memory << " " << c.tray;
    }
    EXPECT_TRUE(MdlEvalConditionChain(ctx, nullptr));
}

}  // namespace
