// Value maps: the entries the system fixes, the items with a second section, well-formed sections.
#include <gtest/gtest.h>

#include <set>

#include "tests/data/table_helpers.h"

namespace {

using namespace tbltest;

TEST(ValueMaps, OneHundredAndThirtyThreeItemsAndFourWithASecondSection) {
    int maps = 0;
    std::set<int> two;
    for (int i = 0; i < TblItemTemplateCount(); ++i) {
        const ItemTemplate& t = TblItemTemplates()[i];
        if (!t.valueMap) continue;
        ++maps;
        if (MapSections(&t) == 2) two.insert(t.id);
    }
    EXPECT_EQ(maps, 133);
    EXPECT_EQ(two, (std::set<int>{92, 94, 120, 121}));
}

TEST(ValueMaps, SectionsAreWellFormed) {
    for (int i = 0; i < TblItemTemplateCount(); ++i) {
        const ItemTemplate& t = TblItemTemplates()[i];
        if (!t.valueMap) continue;
        const ValueMapEntry* e = t.valueMap;
        for (int s = 0; s < MapSections(&t); ++s) {
            std::set<uint32_t> stored;
            int n = 0;
            for (; e->code; ++e, ++n) {
                EXPECT_EQ(e->zero, 0) << t.id;
                EXPECT_TRUE(stored.insert(e->stored).second) << t.id << " stored " << e->stored << " twice";
            }
            EXPECT_GT(n, 0) << t.id;
            EXPECT_EQ(e->stored, 0u) << t.id;   // the end entry is all zero
            ++e;
        }
        // option codes of a section are unique, and no code is also an unmapped stored value
        for (int s = 0; s < MapSections(&t); ++s) {
            std::set<uint32_t> codes, unmapped;
            const ValueMapEntry* f = t.valueMap;
            for (int k = 0; k < s; ++k) {
                while (f->code) ++f;
                ++f;
            }
            for (; f->code; ++f) {
                if (f->code == kValueCodeNone)
                    unmapped.insert(f->stored);
                else
                    EXPECT_TRUE(codes.insert(f->code).second) << t.id << " code " << f->code;
            }
            for (uint32_t u : unmapped) EXPECT_EQ(codes.count(u), 0u) << t.id << " stored " << u;
        }
    }
}

TEST(ValueMaps, EntriesTheSystemFixes) {
    const ItemTemplate* orient = Item(7);
    EXPECT_EQ(MapCode(orient, 1), 2026);
    EXPECT_EQ(MapCode(orient, 2), 2027);

    const ItemTemplate* paper = Item(8);
    const std::pair<uint32_t, int> papers[] = {{1, 48}, {3, 51},  {5, 49},  {6, 50}, {8, 40},
                                               {9, 41}, {11, 42}, {12, 45}, {13, 46}};
    for (auto& [stored, code] : papers) EXPECT_EQ(MapCode(paper, stored), code) << stored;
    EXPECT_EQ(MapCode(paper, 2), kValueCodeNone);
    // The user sizes are options of their own ids in both paper maps, and the custom
    // size the option named by the custom size's string (752), so that its name is
    // "Custom size" with its dimensions; every other entry of the paper map has no
    // option code.
    auto userSize = [](uint32_t stored) { return stored >= 384 && stored <= 393; };
    for (const ValueMapEntry* e = paper->valueMap; e->code; ++e) {
        bool listed = false;
        for (auto& p : papers) listed |= p.first == e->stored;
        if (userSize(e->stored)) {
            EXPECT_EQ(e->code, e->stored);
        } else if (e->stored == 256) {
            EXPECT_EQ(e->code, 752);
        } else if (!listed) {
            EXPECT_EQ(e->code, kValueCodeNone) << e->stored;
        }
    }
    for (uint32_t stored : {384u, 393u}) EXPECT_EQ(MapCode(Item(46), stored), int(stored)) << stored;
    EXPECT_EQ(MapCode(Item(46), 256), 752);

    const ItemTemplate* preset = Item(37);
    for (uint32_t n = 0; n < 16; ++n) EXPECT_EQ(MapCode(preset, n), static_cast<int>(119 + n)) << n;

    // The user quality settings 0-7, stored as 32-39, are the options of their strings 135-142.
    const ItemTemplate* userQuality = Item(179);
    for (uint32_t s = 0; s < 8; ++s) EXPECT_EQ(MapCode(userQuality, 32 + s), static_cast<int>(135 + s)) << s;

    const ItemTemplate* duplex = Item(94);
    EXPECT_EQ(MapCode(duplex, 1, 0), 6329);
    EXPECT_EQ(MapCode(duplex, 1, 1), 6343);
}

// Items whose stored values are tray, paper and media numbers map them to option codes.
TEST(ValueMaps, TrayItemsShareTheTrayMap) {
    const int trays[] = {13,   123,  125,  127,  342,  346,  408,  918,  923,  997,   998,   999,
                         1003, 1005, 1006, 1007, 1008, 1009, 1120, 1124, 1128, 1132, 1136,  1140,
                         1144, 1148, 1152, 1156, 10276, 10277, 10278, 10279, 10280, 10288};
    const ItemTemplate* source = Item(13);
    for (int id : trays) {
        const ItemTemplate* t = Item(id);
        ASSERT_NE(t->valueMap, nullptr) << id;
        for (const ValueMapEntry* e = source->valueMap; e->code; ++e) EXPECT_EQ(MapCode(t, e->stored), e->code) << id;
    }
    // the custom media slots are the media options 13708-13723 of stored values 1025-1040
    for (uint32_t n = 0; n < 16; ++n) EXPECT_EQ(MapCode(Item(54), 1025 + n), static_cast<int>(13708 + n)) << n;
}

}  // namespace
