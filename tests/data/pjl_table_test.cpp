// The PJL command table: well-formed commands and value lists, the entries the system names, the
// companion tables, and the query view of a record.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/modeldata/modeldata.h"
#include "tests/data/table_helpers.h"

namespace {

std::string Chain(const ConditionChain* c, bool sets) {
    std::string out;
    for (; c; c = c->next) {
        out += std::to_string(c->item) + "=" + std::to_string(c->value);
        if (c->next) out += sets ? "," : c->flags == 2 ? "&" : c->flags == 1 ? ";" : "|";
    }
    return out;
}

// One entry as "TEXT=value [neutral] [hidden] [sets ...] [if ...]".
std::string Entry(const PjlValueEntry& e) {
    std::string out = std::string(e.text) + "=" + std::to_string(e.value);
    if (e.flags & PJLV_NEUTRAL) out += " neutral";
    if (e.flags & PJLV_HIDDEN) out += " hidden";
    if (e.setList) out += " sets " + Chain(e.setList, true);
    if (e.condition) out += " if " + Chain(e.condition, false);
    return out;
}

std::vector<std::string> Entries(const PjlCommandRecord& r) {
    std::vector<std::string> out;
    const PjlValueList* l = PjlCommandValueList(&r);
    if (l)
        for (int i = 0; i < l->count; ++i) out.push_back(Entry(l->entries[i]));
    return out;
}

DWORD ValueOf(void* user, WORD item) {
    const auto& items = *static_cast<const std::map<int, uint32_t>*>(user);
    auto it = items.find(item);
    return it == items.end() ? 0u : it->second;
}

// The library's walk of a chain; values come from the map, 0 when absent.
bool Holds(const ConditionChain* chain, std::map<int, uint32_t> items) {
    return MdlWalkConditionChain(chain, ValueOf, &items) != FALSE;
}

const PjlCommandRecord* Command(const char* name) {
    const PjlCommandTable* t = PjlGetCommandTable(nullptr);
    for (int i = 0; i < t->count; ++i)
        if (std::string(t->records[i].name) == name) return &t->records[i];
    return nullptr;
}

const std::string kS = "10070=1|10012=128&10064=0|10012=192|10012=256|10012=320|10012=384";

bool IsPjlWord(const char* text) {
    if (!text || !*text) return false;
    for (; *text; ++text)
        if (!((*text >= 'A' && *text <= 'Z') || (*text >= '0' && *text <= '9'))) return false;
    return true;
}

// Whether a value can be stored in the item: a bit holds 0 or 1, the numeric kinds
// their range.
bool Fits(const ItemTemplate* t, uint64_t value) {
    if (ItemIsBit(t->typeWord)) return value <= 1;
    switch (ItemType(t->typeWord)) {
        case IVT_I8:
        case IVT_U8: return value <= 0xff;
        case IVT_I16:
        case IVT_U16: return value <= 0xffff;
        default: return value <= 0xffffffffu;
    }
}

// Every term of a chain names an item of the table and a value it can hold; the last
// term ends its alternative; set lists join nothing.
void CheckChain(const ConditionChain* c, bool sets, const std::string& where) {
    for (; c; c = c->next) {
        const ItemTemplate* t = tbltest::Item(c->item);
        ASSERT_NE(t, nullptr) << where << ": item " << c->item;
        EXPECT_TRUE(Fits(t, c->value)) << where << ": " << c->item << "=" << c->value;
        EXPECT_LE(c->flags, 2u) << where;
        if (sets || !c->next) {
            EXPECT_EQ(c->flags, 0u) << where;
        }
    }
}

// Command records: names, items, kinds, usages and the flags that say where their
// values come from agree with one another.
TEST(PjlCommands, RecordsAreWellFormed) {
    const PjlCommandTable* t = PjlGetCommandTable(nullptr);
    ASSERT_EQ(t->count, 48);
    std::set<std::string> names;
    for (int i = 0; i < t->count; ++i) {
        const PjlCommandRecord& r = t->records[i];
        SCOPED_TRACE(r.name ? r.name : "(no name)");
        EXPECT_TRUE(IsPjlWord(r.name));
        EXPECT_TRUE(names.insert(r.name).second) << "name twice";
        EXPECT_EQ(r.variant, 0u);
        EXPECT_EQ(r.presetPairs, nullptr);
        EXPECT_EQ(r.optionConditions, nullptr);
        EXPECT_TRUE(r.kind == PJLK_ENUM || r.kind == PJLK_NUMERIC || r.kind == PJLK_TEXT);
        EXPECT_NE(r.usage, 0u);
        EXPECT_EQ(r.usage & ~uint64_t(PJLU_JOB | PJLU_PRINTER_OPTION | PJLU_PRINTER_VALUE), 0u);
        // A special command is exactly one of the three kinds; only the feed edge has no item.
        uint64_t special = r.flags & (PJLF_FEED_EDGE | PJLF_BINDING | PJLF_BOOKLET_KIND);
        EXPECT_EQ((r.flags & PJLF_SPECIAL) != 0, special != 0);
        EXPECT_TRUE(special == 0 || (special & (special - 1)) == 0);
        EXPECT_EQ(r.item == 0, (r.flags & PJLF_FEED_EDGE) != 0);
        if (r.item) {
            EXPECT_NE(tbltest::Item(int(r.item)), nullptr);
        }
        // Values come from the command's own list or from the model node, never both.
        bool own = r.flags & PJLF_OWN_LIST, node = r.flags & PJLF_NODE;
        EXPECT_FALSE(own && node);
        EXPECT_EQ(PjlCommandValueList(&r) != nullptr, own);
        if (own) {
            EXPECT_EQ(r.kind, uint64_t(PJLK_ENUM));
        }
        if (!own && r.values) {
            EXPECT_EQ(r.kind, uint64_t(PJLK_NUMERIC)) << "only numeric commands carry a range";
        }
        EXPECT_EQ(r.flags & PJLF_VALUE_TRIAL, 0u);
    }
}

TEST(PjlCommands, CommandsTheSystemNames) {
    const PjlCommandTable* t = PjlGetCommandTable(nullptr);
    EXPECT_STREQ(t->records[0].name, "COLLATE");
    const struct {
        const char* name;
        uint32_t item;
        uint64_t kind, usage, flags;
    } rows[] = {
        {"COLLATE", 119, PJLK_ENUM, PJLU_JOB | PJLU_PRINTER_OPTION, PJLF_OWN_LIST},
        {"MEMORYSIZE", 10012, PJLK_ENUM, PJLU_PRINTER_VALUE, PJLF_NODE},
        {"USERCODE", 203, PJLK_TEXT, PJLU_PRINTER_VALUE, PJLF_NODE},
        {"COPIES", 12, PJLK_NUMERIC, PJLU_JOB, PJLF_NODE},
        {"BINDING", 94, PJLK_ENUM, PJLU_JOB, PJLF_OWN_LIST | PJLF_SPECIAL | PJLF_BINDING},
        {"FORCEFEED", 0, PJLK_ENUM, PJLU_JOB, PJLF_SPECIAL | PJLF_FEED_EDGE},
        {"BOOKLET", 724, PJLK_ENUM, PJLU_JOB, PJLF_OWN_LIST | PJLF_SPECIAL | PJLF_BOOKLET_KIND},
    };
    for (const auto& row : rows) {
        const PjlCommandRecord* r = Command(row.name);
        ASSERT_NE(r, nullptr) << row.name;
        EXPECT_EQ(r->item, row.item) << row.name;
        EXPECT_EQ(r->kind, row.kind) << row.name;
        EXPECT_EQ(r->usage, row.usage) << row.name;
        EXPECT_EQ(r->flags, row.flags) << row.name;
    }
}

// Value lists: PJL words, known flags, one off value at most (value 0), a text that
// comes again only as a hidden entry, and set lists and conditions over real items.
TEST(PjlCommands, ValueListsAreWellFormed) {
    const PjlCommandTable* t = PjlGetCommandTable(nullptr);
    for (int i = 0; i < t->count; ++i) {
        const PjlValueList* l = PjlCommandValueList(&t->records[i]);
        if (!l) continue;
        std::string command = t->records[i].name;
        ASSERT_GT(l->count, 0) << command;
        ASSERT_NE(l->entries, nullptr) << command;
        std::set<std::string> texts;
        int neutral = 0;
        for (int k = 0; k < l->count; ++k) {
            const PjlValueEntry& e = l->entries[k];
            std::string where = command + " " + (e.text ? e.text : "(no text)");
            EXPECT_TRUE(IsPjlWord(e.text)) << where;
            EXPECT_EQ(e.flags & ~uint64_t(PJLV_NEUTRAL | PJLV_HIDDEN), 0u) << where;
            if (e.flags & PJLV_NEUTRAL) {
                ++neutral;
                EXPECT_EQ(e.value, 0u) << where;
            }
            if (!texts.insert(e.text).second) {
                EXPECT_TRUE(e.flags & PJLV_HIDDEN) << where << ": a repeated text is hidden";
            }
            CheckChain(e.setList, true, where + " sets");
            CheckChain(e.condition, false, where + " if");
        }
        EXPECT_LE(neutral, 1) << command;
    }
}

// Entries the system names, with their values, sets and conditions.
TEST(PjlCommands, ValueEntriesTheSystemNames) {
    const struct {
        const char* command;
        int index;
        std::string entry;
    } rows[] = {
        {"COLLATE", 0, "SORT=1 sets 61=1 if " + kS},
        {"COLLATE", 2, "OFF=0 neutral sets 61=0"},
        {"NUP", 0, "2IN1P1=1 sets 91=1,56=1"},
        {"NUP", 2, "2IN1P1=3 hidden sets 91=1,56=1"},
        {"TRAY", 3, "TRAY3=2 if 10023=1|10020=1"},
        {"STAPLE", 0, "LEFTTOPSLANT=34 sets 63=1 if 10058=1;" + kS},
        {"MEDIATYPE", 7, "PLAINDUPLEXBACKSIDE=513 if 10021=1"},
        {"PUNCHHOLE", 0, "JP2=0 neutral if 10058=1"},
        {"BOOKLET", 2, "OFF=0"},
    };
    for (const auto& row : rows) {
        const PjlValueList* l = PjlCommandValueList(Command(row.command));
        ASSERT_NE(l, nullptr) << row.command;
        ASSERT_LT(row.index, l->count) << row.command;
        EXPECT_EQ(Entry(l->entries[row.index]), row.entry) << row.command;
    }
    // Commands that name one list share it; a second copy of a list is its own object.
    EXPECT_EQ(Command("TRAYPAPER1")->values, Command("LCTPAPER1")->values);
    EXPECT_NE(Command("MANUALPAPER")->values, Command("TRAYPAPER1")->values);
    EXPECT_EQ(Entries(*Command("MANUALPAPER")), Entries(*Command("TRAYPAPER1")));
    EXPECT_EQ(Command("MEDIATYPE")->values, Command("TRAYPAPERMEDIA1")->values);
}

TEST(PjlCommands, ScaleRangesAreListedOnlyForFreeScaling) {
    for (const char* name : {"PAPERSCALEH", "PAPERSCALEW"}) {
        const PjlRangeRecord* range = PjlCommandRange(Command(name));
        ASSERT_NE(range, nullptr) << name;
        EXPECT_EQ(Chain(range->condition, false), "87=1") << name;
        EXPECT_TRUE(Holds(range->condition, {{87, 1}}));
        EXPECT_FALSE(Holds(range->condition, {{87, 2}}));
    }
    EXPECT_EQ(PjlCommandRange(Command("COPIES")), nullptr);
    EXPECT_EQ(PjlCommandRange(Command("COLLATE")), nullptr);
}

// The sort condition and the required finisher term, walked as the settings code walks them.
TEST(PjlCommands, ConditionChainsReadAsWritten) {
    const PjlValueList* collate = PjlCommandValueList(Command("COLLATE"));
    const ConditionChain* sort = collate->entries[0].condition;
    const ConditionChain* shift = collate->entries[1].condition;
    EXPECT_TRUE(Holds(sort, {{10070, 1}}));
    EXPECT_TRUE(Holds(sort, {{10012, 128}, {10064, 0}}));
    EXPECT_FALSE(Holds(sort, {{10012, 128}, {10064, 1}}));
    EXPECT_TRUE(Holds(sort, {{10012, 384}, {10064, 1}}));
    EXPECT_FALSE(Holds(sort, {{10012, 64}}));
    EXPECT_FALSE(Holds(shift, {{10070, 1}}));
    EXPECT_TRUE(Holds(shift, {{10058, 1}, {10070, 1}}));
    EXPECT_FALSE(Holds(shift, {{10058, 1}, {10012, 64}}));
    const PjlValueList* tray = PjlCommandValueList(Command("TRAY"));
    EXPECT_TRUE(Holds(tray->entries[3].condition, {{10020, 1}}));
    EXPECT_TRUE(Holds(tray->entries[3].condition, {{10023, 1}}));
    EXPECT_FALSE(Holds(tray->entries[3].condition, {}));
    EXPECT_TRUE(Holds(tray->entries[0].condition, {}));   // no condition: always offered
}

// The companion tables name items of the item table, and their commands exist.
TEST(PjlCommands, CompanionTablesNameRealItemsAndCommands) {
    auto commandOf = [](int item) {
        const PjlCommandTable* t = PjlGetCommandTable(nullptr);
        for (int i = 0; i < t->count; ++i)
            if (int(t->records[i].item) == item) return &t->records[i];
        return static_cast<const PjlCommandRecord*>(nullptr);
    };
    const PjlItemList* base = PjlGetBaseCommandList();
    for (int i = 0; i < base->count; ++i) {
        ASSERT_NE(commandOf(base->items[i]), nullptr) << base->items[i];
        EXPECT_TRUE(commandOf(base->items[i])->usage & PJLU_JOB) << base->items[i];
    }
    const PjlSwitchMap* sw = PjlGetSwitchValueMap();
    for (int i = 0; i < sw->count; ++i) {
        EXPECT_NE(tbltest::Item(sw->rows[i].item), nullptr);
        EXPECT_NE(commandOf(sw->rows[i].target), nullptr);
    }
    const PjlFeedEdge* feed = PjlGetFeedEdge();
    EXPECT_NE(Command(feed->name), nullptr);
    for (int i = 0; i < feed->itemCount; ++i) EXPECT_NE(tbltest::Item(feed->items[i]), nullptr);
    // The booklet kinds count from 0; their base codes are duplex types (item 94).
    int n = 0;
    const PjlBookletKind* kinds = PjlGetBookletKinds(&n);
    const ItemTemplate* duplexType = tbltest::Item(94);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(kinds[i].kind, i);
        EXPECT_NE(tbltest::MapCode(duplexType, uint32_t(kinds[i].baseCode)), -1) << kinds[i].baseCode;
    }
}

TEST(PjlCommands, CompanionTables) {
    const PjlItemList* base = PjlGetBaseCommandList();
    ASSERT_EQ(base->count, 4);
    EXPECT_EQ(std::vector<int>(base->items, base->items + 4), (std::vector<int>{8, 7, 46, 13}));
    const PjlSwitchMap* sw = PjlGetSwitchValueMap();
    ASSERT_EQ(sw->count, 1);
    EXPECT_EQ(sw->rows[0].item, 61);
    EXPECT_EQ(sw->rows[0].target, 119);
    const PjlFeedEdge* feed = PjlGetFeedEdge();
    EXPECT_STREQ(feed->name, "FORCEFEED");
    ASSERT_EQ(feed->valueCount, 3);
    EXPECT_STREQ(feed->values[0], "SEF");
    EXPECT_STREQ(feed->values[1], "LEF");
    EXPECT_STREQ(feed->values[2], "ALL");
    ASSERT_EQ(feed->itemCount, 2);
    EXPECT_EQ(feed->items[0], 63);
    EXPECT_EQ(feed->items[1], 62);
    int n = 0;
    const PjlBookletKind* kinds = PjlGetBookletKinds(&n);
    ASSERT_EQ(n, 3);
    const PjlBookletKind want[] = {{0, 1}, {1, 17}, {2, 20}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kinds[i].kind, want[i].kind);
        EXPECT_EQ(kinds[i].baseCode, want[i].baseCode);
    }
}

// The query view: value lists offered, printer-option membership, and no value-trial command.
TEST(PjlCommands, QueryView) {
    const PjlCommandTable* t = PjlGetCommandTable(nullptr);
    for (int i = 0; i < t->count; ++i) EXPECT_FALSE(PjlIsValueTrialCommand(&t->records[i])) << t->records[i].name;
    EXPECT_EQ(PjlQueryUsage(Command("COLLATE")), kPjlQueryValues | kPjlQueryPrinterOption);
    EXPECT_EQ(PjlQueryUsage(Command("STAPLE")), kPjlQueryValues | kPjlQueryPrinterOption);
    EXPECT_EQ(PjlQueryUsage(Command("APLPAGESIZE")), kPjlQueryValues);
    EXPECT_EQ(PjlQueryUsage(Command("TRAYPAPER1")), kPjlQueryValues);
    EXPECT_EQ(PjlQueryUsage(Command("MEMORYSIZE")), 0u);
    EXPECT_EQ(PjlQueryUsage(Command("PAPERSCALEH")), 0u);
    EXPECT_EQ(PjlQueryUsage(nullptr), 0u);
    EXPECT_EQ(PjlCommandValueList(nullptr), nullptr);
    // a name that differs only in case is not a command
    EXPECT_EQ(Command("collate"), nullptr);
}

}  // namespace
