// The PJL command table: the 48 commands, their value lists with sets and conditions, the companion
// tables, and the query view of a record.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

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

// The condition walk the settings code runs over a chain; values come from the map, 0 when absent.
bool Holds(const ConditionChain* p, const std::map<int, uint32_t>& items) {
    auto value = [&](const ConditionChain* e) {
        auto it = items.find(e->item & 0xffff);
        return it == items.end() ? 0u : it->second;
    };
    bool result = true;
    while (p) {
        if (value(p) == p->value) {
            result = true;
            if (p->flags == 2) {
                p = p->next;
                continue;
            }
            while (p && (p->flags == 0 || p->flags == 2)) p = p->next;
            if (!p) return true;
            p = p->next;
        } else {
            result = false;
            while (p && p->flags == 2) p = p->next;
            if (!p || p->flags != 0) return false;
            p = p->next;
        }
    }
    return result;
}

const PjlCommandRecord* Command(const char* name) {
    const PjlCommandTable* t = PjlGetCommandTable(nullptr);
    for (int i = 0; i < t->count; ++i)
        if (std::string(t->records[i].name) == name) return &t->records[i];
    return nullptr;
}

const std::string kS = "10070=1|10012=128&10064=0|10012=192|10012=256|10012=320|10012=384";

TEST(PjlCommands, FortyEightInTableOrder) {
    struct Row {
        const char* name;
        uint32_t item;
        uint64_t kind, usage, flags;
    };
    const uint64_t J = PJLU_JOB, O = PJLU_PRINTER_OPTION, V = PJLU_PRINTER_VALUE;
    const uint64_t E = PJLK_ENUM, N = PJLK_NUMERIC, T = PJLK_TEXT, OWN = PJLF_OWN_LIST, NODE = PJLF_NODE;
    const Row rows[] = {
        {"COLLATE", 119, E, J | O, OWN},          {"OUTBIN", 53, E, J | O, OWN},
        {"TRAY", 13, E, J | O, OWN},              {"DUPLEX", 58, E, J | O, OWN},
        {"STAPLE", 121, E, J | O, OWN},           {"PUNCH", 120, E, J | O, OWN},
        {"MEMORYSIZE", 10012, E, V, NODE},        {"USERCODE", 203, T, V, NODE},
        {"TRAYPAPER1", 10175, E, V, OWN},         {"TRAYPAPER2", 10176, E, V, OWN},
        {"TRAYPAPER3", 10177, E, V, OWN},         {"TRAYPAPER4", 10178, E, V, OWN},
        {"LCTPAPER1", 10200, E, V, OWN},          {"MANUALPAPER", 10202, E, V, OWN},
        {"TRAYPAPERORIENT1", 10143, E, V, OWN},   {"TRAYPAPERORIENT2", 10144, E, V, OWN},
        {"TRAYPAPERORIENT3", 10145, E, V, OWN},   {"TRAYPAPERORIENT4", 10146, E, V, OWN},
        {"LCTPAPERORIENT1", 10168, E, V, OWN},    {"MANUALPAPERORIENT", 10170, E, V, OWN},
        {"TRAYPAPERMEDIA1", 10207, E, V, OWN},    {"TRAYPAPERMEDIA2", 10208, E, V, OWN},
        {"TRAYPAPERMEDIA3", 10209, E, V, OWN},    {"TRAYPAPERMEDIA4", 10210, E, V, OWN},
        {"LCTPAPERMEDIA1", 10232, E, V, OWN},     {"MANUALPAPERMEDIA", 10234, E, V, OWN},
        {"APLPAGESIZE", 8, E, J, OWN},            {"APLPAGELAYOUT", 7, E, J, OWN},
        {"PAPER", 46, E, J | O, OWN},             {"COPIES", 12, N, J, NODE},
        {"SCALETYPE", 87, E, J, OWN},             {"PAPERSCALEH", 90, N, J, NODE},
        {"PAPERSCALEW", 89, N, J, NODE},          {"BINDING", 94, E, J, OWN | PJLF_SPECIAL | PJLF_BINDING},
        {"MARGINODD", 98, N, J, NODE},            {"MARGINEVEN", 99, N, J, NODE},
        {"NUP", 92, E, J, OWN},                   {"NUPENCLOSURE", 93, E, J, OWN},
        {"MEDIATYPE", 54, E, J, OWN},             {"DSTRESOLUTIONH", 39, E, J, OWN},
        {"DSTRESOLUTIONW", 38, E, J, OWN},        {"SRCRESOLUTIONH", 17, E, J, OWN},
        {"SRCRESOLUTIONW", 14, E, J, OWN},        {"COLORSELECT", 15, E, J, OWN},
        {"SIMPLEXBINDING", 95, E, J, OWN},        {"FORCEFEED", 0, E, J, PJLF_SPECIAL | PJLF_FEED_EDGE},
        {"PUNCHHOLE", 62, E, J | O, OWN},         {"BOOKLET", 724, E, J, OWN | PJLF_SPECIAL | PJLF_BOOKLET_KIND},
    };
    const PjlCommandTable* t = PjlGetCommandTable(nullptr);
    ASSERT_EQ(t->count, 48);
    for (int i = 0; i < 48; ++i) {
        const PjlCommandRecord& r = t->records[i];
        EXPECT_STREQ(r.name, rows[i].name) << i;
        EXPECT_EQ(r.item, rows[i].item) << r.name;
        EXPECT_EQ(r.variant, 0u) << r.name;
        EXPECT_EQ(r.kind, rows[i].kind) << r.name;
        EXPECT_EQ(r.usage, rows[i].usage) << r.name;
        EXPECT_EQ(r.flags, rows[i].flags) << r.name;
        EXPECT_EQ(r.presetPairs, nullptr) << r.name;
        EXPECT_EQ(r.optionConditions, nullptr) << r.name;
        EXPECT_EQ(r.values != nullptr, (r.flags & PJLF_OWN_LIST) || i == 31 || i == 32) << r.name;
    }
}

TEST(PjlCommands, ValueListsAsGiven) {
    const std::vector<std::string> trayPaper = {"NONE=0",  "A3=8",    "A4=9",     "A5=11",        "A6=70",
                                                "JPOST=43", "JISB4=12", "JISB5=13", "JISB6=88",     "LETTER=1",
                                                "LEGAL=5", "HALFLETTER=6", "LEDGER=3", "CUSTOM=256"};
    std::vector<std::string> paper = {"SAME=1024"};
    paper.insert(paper.end(), trayPaper.begin() + 1, trayPaper.end() - 1);
    paper.push_back("CUSTOM=448");
    for (int n = 384; n <= 393; ++n) paper.push_back("CUSTOM=" + std::to_string(n) + " hidden");
    const std::vector<std::string> media = {"PLAIN=1",      "RECYCLED=260",     "COLOR=264",
                                            "SPECIAL=258",  "LETTERHEAD=265",   "TRANSPARENCY=2",
                                            "THICK=257",    "PLAINDUPLEXBACKSIDE=513 if 10021=1",
                                            "THICKDUPLEXBACKSIDE=515 if 10021=1"};
    const std::vector<std::string> resolution = {"600=600 sets 178=17,176=0", "1200=1200 sets 178=18,176=0"};
    std::map<std::string, std::vector<std::string>> want = {
        {"COLLATE", {"SORT=1 sets 61=1 if " + kS, "SHIFT=4 sets 61=1 if 10058=1;" + kS, "OFF=0 neutral sets 61=0"}},
        {"OUTBIN", {"UPPER=2", "LOWER=4", "FINISHERPROOF=31 if 10058=1", "FINISHERSHIFT=32 if 10058=1",
                    "OPTIONALOUTPUTBIN2=15 if 10057=1", "OPTIONALOUTPUTBIN3=16 if 10057=1",
                    "OPTIONALOUTPUTBIN4=17 if 10057=1", "OPTIONALOUTPUTBIN5=18 if 10057=1", "LOWER2=128 if 10064=1",
                    "LOWER3=129 if 10064=1", "OPTIONALOUTPUTBIN1=0 hidden"}},
        {"TRAY", {"ALL=7", "TRAY1=1", "TRAY2=3", "TRAY3=2 if 10023=1|10020=1", "TRAY4=256 if 10020=1",
                  "LCT=11 if 10018=1", "MANUAL=4 if 10021=1"}},
        {"DUPLEX", {"ON=1 if 10014=1", "OFF=0"}},
        {"STAPLE", {"LEFTTOPSLANT=34 sets 63=1 if 10058=1;" + kS, "RIGHTTOPSLANT=33 sets 63=1 if 10058=1;" + kS,
                    "TOP2=65 sets 63=1 if 10058=1;" + kS, "LEFT2=67 sets 63=1 if 10058=1;" + kS,
                    "RIGHT2=66 sets 63=1 if 10058=1;" + kS, "LEFTTOP=50 sets 63=1 if 10058=1;" + kS,
                    "RIGHTTOP=49 sets 63=1 if 10058=1;" + kS, "OFF=0 neutral sets 63=0"}},
        {"PUNCH", {"TOP=1 sets 62=1 if 10058=1", "RIGHT=2 sets 62=1 if 10058=1", "LEFT=3 sets 62=1 if 10058=1",
                   "OFF=0 neutral sets 62=0"}},
        {"TRAYPAPER1", trayPaper},
        {"MANUALPAPER", trayPaper},
        {"TRAYPAPERORIENT1", {"PORTRAIT=0", "LANDSCAPE=1"}},
        {"TRAYPAPERMEDIA1", media},
        {"MEDIATYPE", media},
        {"APLPAGESIZE", std::vector<std::string>(trayPaper.begin() + 1, trayPaper.end())},
        {"APLPAGELAYOUT", {"PORTRAIT=1", "LANDSCAPE=2"}},
        {"PAPER", paper},
        {"SCALETYPE", {"PAPERDEFSCALE=2 sets 55=1", "PAPERSCALE=1 sets 55=1", "OFF=0 neutral sets 55=0"}},
        {"BINDING", {"LEFT=3 if 58=1", "RIGHT=2 if 58=1", "TOP=1 if 58=1", "LEFT=19 hidden if 58=1",
                     "RIGHT=18 hidden if 58=1", "TOP=17 hidden if 58=1", "LEFT=22 hidden if 58=1",
                     "RIGHT=21 hidden if 58=1", "TOP=20 hidden if 58=1"}},
        {"NUP", {"2IN1P1=1 sets 91=1,56=1", "2IN1P2=2 sets 91=1,56=1", "2IN1P1=3 hidden sets 91=1,56=1",
                 "4IN1P1=33 sets 91=2,56=1", "4IN1P2=37 sets 91=2,56=1", "4IN1P3=34 sets 91=2,56=1",
                 "4IN1P4=38 sets 91=2,56=1", "9IN1P1=65 sets 91=3,56=1", "9IN1P2=69 sets 91=3,56=1",
                 "9IN1P3=66 sets 91=3,56=1", "9IN1P4=70 sets 91=3,56=1", "16IN1P1=97 sets 91=4,56=1",
                 "16IN1P2=101 sets 91=4,56=1", "16IN1P3=98 sets 91=4,56=1", "16IN1P4=102 sets 91=4,56=1",
                 "OFF=0 neutral sets 56=0"}},
        {"NUPENCLOSURE", {"CHAINSTITCH=1 if 56=1", "OFF=0 if 56=1"}},
        {"DSTRESOLUTIONH", resolution},
        {"DSTRESOLUTIONW", resolution},
        {"SRCRESOLUTIONW", resolution},
        {"COLORSELECT", {"MONO=1", "COLOR=2"}},
        {"SIMPLEXBINDING", {"LEFT=3 if 58=0", "RIGHT=2 if 58=0", "TOP=1 if 58=0", "BOTTOM=4 if 58=0"}},
        {"PUNCHHOLE", {"JP2=0 neutral if 10058=1"}},
        {"BOOKLET", {"BOOKLETF=2 if 58=1", "BOOKLETC=1 if 58=1", "OFF=0"}},
    };
    for (auto& [name, entries] : want) {
        const PjlCommandRecord* r = Command(name.c_str());
        ASSERT_NE(r, nullptr) << name;
        EXPECT_EQ(Entries(*r), entries) << name;
    }
    // twenty-one lists: records that share a list point at one object, the two second lists are copies
    std::map<const void*, int> lists;
    const PjlCommandTable* t = PjlGetCommandTable(nullptr);
    for (int i = 0; i < t->count; ++i)
        if (PjlCommandValueList(&t->records[i])) ++lists[t->records[i].values];
    EXPECT_EQ(lists.size(), 23u);
    EXPECT_EQ(Command("TRAYPAPER1")->values, Command("LCTPAPER1")->values);
    EXPECT_NE(Command("MANUALPAPER")->values, Command("TRAYPAPER1")->values);
    EXPECT_NE(Command("DSTRESOLUTIONW")->values, Command("DSTRESOLUTIONH")->values);
    EXPECT_EQ(Command("DSTRESOLUTIONH")->values, Command("SRCRESOLUTIONH")->values);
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
