// The control records of the dialog table, their kind data and the paper-path picture areas.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "data/summary_rows.h"
#include "tests/data/table_helpers.h"

namespace {

using namespace tbltest;

const DialogRecord* Dialog(int id) {
    const DialogRecord* d = TblDialogs();
    for (int i = 0; i < TblDialogCount(); ++i)
        if (d[i].id == id) return &d[i];
    return nullptr;
}

const ControlRecord* Control(const DialogRecord* d, int id) {
    for (int i = 0; d && i < d->controlCount; ++i)
        if (d->controls[i].controlId == id) return &d->controls[i];
    return nullptr;
}

const ControlRecord* Control(int dialog, int id) { return Control(Dialog(dialog), id); }

template <class T>
const T* Data(const ControlRecord* c, uint16_t code) {
    if (!c || !c->kindData) return nullptr;
    const T* data = static_cast<const T*>(c->kindData);
    return *reinterpret_cast<const uint16_t*>(data) == code ? data : nullptr;
}

const std::set<int> kKinds = {1,  2,  3,  4,  5,  6,  21, 24, 22, 41, 42, 43, 44, 45, 46, 47, 48,
                              49, 50, 61, 62, 63, 23, 64, 65, 81, 82, 83, 84, 85, 101, 102, 104, 105};

// Every dialog's count is the number of its records; ids are unique in a dialog; kinds are
// those of the kind table; no dialog has more records than the system defines for it.
TEST(ControlTable, RecordsAreWellFormed) {
    const DialogRecord* d = TblDialogs();
    int total = 0;
    for (int i = 0; i < TblDialogCount(); ++i) {
        SCOPED_TRACE(d[i].id);
        ASSERT_GT(d[i].controlCount, 0);
        ASSERT_NE(d[i].controls, nullptr);
        EXPECT_LE(d[i].controlCount, TblDialogPlannedControls(i));
        total += d[i].controlCount;
        std::set<int> ids;
        for (int k = 0; k < d[i].controlCount; ++k) {
            const ControlRecord& c = d[i].controls[k];
            SCOPED_TRACE(c.controlId);
            EXPECT_TRUE(ids.insert(c.controlId).second) << "twice";
            EXPECT_TRUE(kKinds.count(c.kind)) << c.kind;
            // run-time fields start empty
            EXPECT_EQ(c.partnerId, 0);
            EXPECT_EQ(c.node, nullptr);
            EXPECT_EQ(c.savedProc, nullptr);
            EXPECT_EQ(c.window, nullptr);
            EXPECT_EQ(c.state, 0);
            EXPECT_EQ(c.extraFlags, 0);
            EXPECT_TRUE(c.command == 0 || c.command == 1 || c.command == 100 || c.command == 104 ||
                        c.command == 105 || c.command == 106 || c.command == 108 || c.command == 109 ||
                        c.command == 110 || c.command == 205 || c.command == 250)
                << c.command;
        }
    }
    EXPECT_LE(total, 1397);
    EXPECT_EQ(d[TblDialogCount()].controlCount, 0);  // the end record
    EXPECT_EQ(d[TblDialogCount()].controls, nullptr);
}

// A control's symbol key names a symbol; a symbol of a setting brings that setting's template
// as the bound item, one of a dialog or control none, and names one control of its dialog.
// Spins are linked to a number field of their own dialog.
TEST(ControlTable, SymbolsAndBoundItemsAgree) {
    const DialogRecord* d = TblDialogs();
    for (int i = 0; i < TblDialogCount(); ++i) {
        std::set<int> controlSymbols;
        for (int k = 0; k < d[i].controlCount; ++k) {
            const ControlRecord& c = d[i].controls[k];
            SCOPED_TRACE(testing::Message() << d[i].id << "/" << c.controlId);
            if (c.symbolKey == 0) {
                EXPECT_EQ(c.item, nullptr);
                continue;
            }
            const ItemSymbol* s = SymbolByKey(c.symbolKey);
            ASSERT_NE(s, nullptr);
            if (s->item) {
                ASSERT_NE(c.item, nullptr);
                EXPECT_EQ(c.item, Item(s->item));
            } else {
                EXPECT_EQ(c.item, nullptr);
            }
            // a control symbol names one control of its dialog
            if (!s->item) {
                EXPECT_TRUE(controlSymbols.insert(c.symbolKey).second) << s->name;
            }
            if (c.kind == 23 && c.linkedId) {
                const ControlRecord* field = Control(&d[i], c.linkedId);
                ASSERT_NE(field, nullptr);
                EXPECT_EQ(field->kind, 63);
            }
        }
    }
}

// The ids that the system's dialogs name are there, in their dialogs.
TEST(ControlTable, NamedControlsArePresent) {
    const std::map<int, std::vector<int>> kNamed = {
        {1001, {2001, 2007, 2011, 2017, 2023, 2408}},
        {1002, {2007, 2017, 2053, 2066, 2036, 2388, 2039, 2067}},
        {1003, {2078, 2389, 2085, 2087, 2088, 2089, 2407}},
        {1004, {2095, 2390, 2100, 2102}},
        {1005, {2109, 2391}},
        {1007, {2139, 2145, 2146, 8}},
        {1009, {2380, 2382, 2384, 2385}},
        {1011, {2164, 2168, 2170, 2173, 2175, 1, 2}},
        {1017, {2220, 2221, 2224, 2225, 2392, 2393, 2394, 2395}},
        {1021, {2281}},
        {1022, {2310}},
        {1023, {2339, 2341}},
        {1025, {2361}},
        {1032, {2452, 2453}},
        {1033, {2455}},
        {1037, {2586}},
        {1038, {2249, 2264, 2267, 2270, 2273, 2275, 2277}},
        {1039, {2667}},
        {1042, {2713, 2733}},
        {4004, {2289, 2290, 2384, 2385}},
        {4006, {5005}},
        {4016, {2921, 2924}},
        {4019, {2988}},
        {4027, {3085}},
        {4030, {3112, 3113}},
    };
    for (const auto& [dialog, ids] : kNamed) {
        ASSERT_NE(Dialog(dialog), nullptr) << dialog;
        for (int id : ids) EXPECT_NE(Control(dialog, id), nullptr) << dialog << "/" << id;
    }
    // named without a dialog: somewhere in the table
    for (int id : {2937, 2895, 2941, 2457, 2478, 2406, 3203, 3032, 3035, 3038, 3039, 2398, 2400, 2682, 2683,
                   2684, 2685, 2686, 2687, 2689, 2690, 2691, 2692, 2693, 2694}) {
        bool found = false;
        for (int i = 0; i < TblDialogCount() && !found; ++i) found = Control(&TblDialogs()[i], id) != nullptr;
        EXPECT_TRUE(found) << id;
    }
}

// Every tray label of the painter's table is a static text of some dialog; the labels of
// page 1010 are all there.
TEST(ControlTable, TrayLabelsAreStatics) {
    const int kLabels[] = {2410, 2412, 2413, 2411, 2458, 2459, 2460, 2461, 2462, 2463, 2464, 2465, 2518, 2519, 2520,
                           2521, 2538, 2539, 2540, 2541, 2542, 2543, 2544, 2545, 2546, 2547, 2548, 2549, 2566, 2567,
                           2568, 2569, 2770, 2768, 2717, 2809, 2718, 2810, 2772, 2782, 2783, 2786, 2787, 2784, 2788,
                           2785, 2720, 2812, 2754, 2760, 2761, 2764, 2765, 2762, 2766, 2763, 2719, 2811};
    static_assert(sizeof(kLabels) / sizeof(kLabels[0]) == 58);
    for (int id : kLabels) {
        int dialogs = 0;
        for (int i = 0; i < TblDialogCount(); ++i) {
            const ControlRecord* c = Control(&TblDialogs()[i], id);
            if (!c) continue;
            ++dialogs;
            EXPECT_EQ(c->kind, 1) << id;
        }
        EXPECT_GT(dialogs, 0) << id;
    }
    for (int id : {2410, 2411, 2412, 2413, 2538, 2539, 2540, 2566, 2770}) EXPECT_NE(Control(1010, id), nullptr) << id;
}

// The static flag marks 35 length fields and spins of dialogs 1003, 1017, 1024 and 1041, and
// nothing else; ten controls carry a lock note.
TEST(ControlTable, StaticFlagsAndLockNotes) {
    int lengths = 0, notes = 0;
    const DialogRecord* d = TblDialogs();
    for (int i = 0; i < TblDialogCount(); ++i) {
        for (int k = 0; k < d[i].controlCount; ++k) {
            const ControlRecord& c = d[i].controls[k];
            SCOPED_TRACE(testing::Message() << d[i].id << "/" << c.controlId);
            if (c.lockNoteId) ++notes;
            if (!c.flags) continue;
            EXPECT_EQ(c.flags, 0x80000000u);
            EXPECT_TRUE(d[i].id == 1003 || d[i].id == 1017 || d[i].id == 1024 || d[i].id == 1041);
            EXPECT_TRUE(c.kind == 63 || c.kind == 23);
            ++lengths;
        }
    }
    EXPECT_EQ(lengths, 35);
    EXPECT_EQ(notes, 10);
    EXPECT_EQ(Control(1017, 2220)->flags, 0x80000000u);
    EXPECT_EQ(Control(1017, 2364)->flags, 0u);
}

// Kind data is laid out by its sub-kind and sits on controls of the kinds that read it.
TEST(ControlTable, KindDataIsWellFormed) {
    const DialogRecord* d = TblDialogs();
    std::set<int> codes;
    for (int i = 0; i < TblDialogCount(); ++i) {
        for (int k = 0; k < d[i].controlCount; ++k) {
            const ControlRecord& c = d[i].controls[k];
            if (!c.kindData) continue;
            SCOPED_TRACE(testing::Message() << d[i].id << "/" << c.controlId);
            if (c.kind == 49) {
                const uint16_t* items = static_cast<const uint16_t*>(c.kindData);
                int n = 0;
                for (; items[n]; ++n) EXPECT_NE(Item(items[n]), nullptr) << items[n];
                EXPECT_GT(n, 0);
                continue;
            }
            uint16_t code = *static_cast<const uint16_t*>(c.kindData);
            codes.insert(code);
            switch (code) {
            case KDC_COLOUR_SAMPLE:
                EXPECT_EQ(c.kind, 2);
                break;
            case KDC_STEP: {
                EXPECT_TRUE(c.kind == 23 || c.kind == 81 || c.kind == 82 || c.kind == 84) << c.kind;
                auto* s = Data<KindDataStep>(&c, KDC_STEP);
                EXPECT_GT(s->smallStep, 0);
                EXPECT_GE(s->largeStep, s->smallStep);
                break;
            }
            case KDC_LIST:
                // A static text with a sub-kind 4 record is a summary text with its rows.
                if (c.kind == 1) {
                    auto* s = Data<KindDataSummary>(&c, KDC_LIST);
                    ASSERT_GT(s->rowCount, 0);
                    for (int r = 0; r < s->rowCount; ++r) {
                        EXPECT_NE(s->rows[r].label, 0);
                        for (uint16_t key : {s->rows[r].switchKey, s->rows[r].valueKey})
                            if (key) {
                                EXPECT_NE(SymbolByKey(key), nullptr) << key;
                            }
                    }
                    break;
                }
                EXPECT_TRUE(c.kind == 43 || c.kind == 47 || c.kind == 48 || c.kind == 61) << c.kind;
                break;
            case KDC_STEPS: {
                EXPECT_EQ(c.kind, 21);
                auto* s = Data<KindDataSteps>(&c, KDC_STEPS);
                ASSERT_GT(s->count, 0);
                for (int e = 0; e < s->count; ++e) {
                    const ControlRecord* field = Control(&d[i], s->entries[e].controlId);
                    ASSERT_NE(field, nullptr) << s->entries[e].controlId;
                    EXPECT_EQ(field->kind, 63);
                    EXPECT_NE(s->entries[e].step, 0);
                }
                break;
            }
            case KDC_STAMP_PREVIEW: {
                EXPECT_TRUE(c.kind == 2 || c.kind == 50) << c.kind;
                auto* s = Data<KindDataStampPreview>(&c, KDC_STAMP_PREVIEW);
                for (uint16_t key : s->keys)
                    if (key) {
                        EXPECT_NE(SymbolByKey(key), nullptr) << key;
                    }
                break;
            }
            case KDC_CAPTIONS: {
                EXPECT_TRUE(c.kind == 21 || c.kind == 24) << c.kind;
                auto* s = Data<KindDataCaptions>(&c, KDC_CAPTIONS);
                EXPECT_NE(s->first, 0);
                EXPECT_NE(s->second, 0);
                break;
            }
            default:
                ADD_FAILURE() << "sub-kind " << code;
            }
        }
    }
    EXPECT_EQ(codes, (std::set<int>{1, 3, 4, 5, 8, 9}));
}

// The records whose kind data the binding reads by position: the colour-balance picture names
// the six sliders, and the stamp preview's words are symbol keys.
TEST(ControlTable, KindDataTheBindingReads) {
    auto* sample = Data<KindDataColourSample>(Control(1038, 2249), KDC_COLOUR_SAMPLE);
    ASSERT_NE(sample, nullptr);
    const uint16_t kSliders[] = {2264, 2267, 2270, 2273, 2275, 2277};
    for (int n = 0; n < 6; ++n) {
        EXPECT_EQ(sample->ids[n], kSliders[n]);
        const ControlRecord* slider = Control(1038, kSliders[n]);
        ASSERT_NE(slider, nullptr);
        ASSERT_NE(slider->item, nullptr);
        EXPECT_EQ(static_cast<const ItemTemplate*>(slider->item)->id, 138 + n);
    }
    auto* stamp = Data<KindDataStampPreview>(Control(1002, 2039), KDC_STAMP_PREVIEW);
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp->keys[0], Symbol("QDV_wdmWmChar")->key);
    EXPECT_EQ(Data<KindDataColourSample>(Control(1002, 2039), KDC_COLOUR_SAMPLE), nullptr);
    auto* steps = Data<KindDataSteps>(Control(1018, 2236), KDC_STEPS);
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(steps->entries[0].step, -10);
}

// The two summary texts carry their 75 rows: a label, the switch and the value by symbol key.
TEST(ControlTable, SummaryListsOfTheTwoSummaryTexts) {
    struct Row {
        uint16_t dialog, control;
        int row;
        uint16_t label;
        const char* switchSymbol;
        const char* valueSymbol;
    };
    const Row kRows[] = {
        {1007, 2148, 1, 1001, nullptr, "QDV_dmDefaultSource"},
        {1007, 2148, 6, 253, "QDV_qdmFuncSelectScale", "QDV_qdmScaleType"},
        {1007, 2148, 46, 1037, nullptr, nullptr},
        {1007, 2148, 75, 1058, nullptr, "QDV_qdmEmulation"},
        {1020, 2248, 1, 1136, "QDV_qdmExtOutputprinterSide", nullptr},
        {1020, 2248, 40, 1137, "QDV_wdmQualityFuncTextColorRevision", nullptr},
        {1020, 2248, 75, 1120, nullptr, "QDV_wdmColorBalanceBImage"},
    };
    for (const Row& r : kRows) {
        SCOPED_TRACE(testing::Message() << r.dialog << "/" << r.control << " row " << r.row);
        auto* s = Data<KindDataSummary>(Control(r.dialog, r.control), KDC_LIST);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->rowCount, 75);
        const SummaryRow& row = s->rows[r.row - 1];
        EXPECT_EQ(row.label, r.label);
        EXPECT_EQ(row.switchKey, r.switchSymbol ? Symbol(r.switchSymbol)->key : 0);
        EXPECT_EQ(row.valueKey, r.valueSymbol ? Symbol(r.valueSymbol)->key : 0);
    }
}

// Radio buttons of one group share their setting; the option page's orientation pair and the
// inch fields of the user-size dialog are where the engine looks for them.
TEST(ControlTable, GroupsAndSharedSettings) {
    EXPECT_EQ(Control(1011, 2173)->symbolKey, Control(1011, 2175)->symbolKey);
    EXPECT_EQ(Control(1011, 2173)->kind, 41);
    EXPECT_EQ(Control(1002, 2026)->symbolKey, Symbol("QDV_dmOrientation")->key);
    EXPECT_EQ(Control(1002, 2027)->symbolKey, Symbol("QDV_dmOrientation")->key);
    EXPECT_EQ(Control(1017, 2221)->linkedId, 2220);
    EXPECT_EQ(Control(1017, 2679)->command, 205);
    EXPECT_EQ(Control(1011, 2706)->command, 250);
    EXPECT_EQ(Control(1001, 2001)->kind, 50);
    EXPECT_EQ(Control(1007, 2139)->kind, 50);
}

// The picture areas of both tables lie inside their picture, also when shifted, and name a
// tray value; both tables end with a tray-0 row.
TEST(PictureAreas, TablesAreWellFormed) {
    for (const PictureAreaRow* rows : {TblPictureAreasSource(), TblPictureAreasOutput()}) {
        ASSERT_NE(rows, nullptr);
        int n = 0;
        for (; rows[n].tray; ++n) {
            const PictureAreaRow& r = rows[n];
            SCOPED_TRACE(r.tray);
            EXPECT_GT(r.picture, 0);
            int dx = 0, dy = 0;
            for (const PictureShift* s = r.shifts; s && s->item; ++s) {
                EXPECT_NE(Item(s->item), nullptr);
                dx += s->dx;
                dy += s->dy;
            }
            for (int shifted = 0; shifted < 2; ++shifted) {
                int x = shifted ? dx : 0, y = shifted ? dy : 0;
                EXPECT_GE(r.left + x, 0);
                EXPECT_GE(r.top + y, 0);
                EXPECT_LT(r.left, r.right);
                EXPECT_LT(r.top, r.bottom);
                EXPECT_LE(r.right + x, 240);
                EXPECT_LE(r.bottom + y, 180);
            }
            if (r.conditionItem) {
                EXPECT_NE(Item(r.conditionItem), nullptr);
            }
        }
        EXPECT_GT(n, 0);
    }
    // the trays are value codes of the lists' settings: item 13 and item 53
    EXPECT_EQ(TblPictureAreasSource()[0].tray, 2114);
    EXPECT_EQ(TblPictureAreasOutput()[0].shifts[0].item, 10049);
}

}  // namespace
