// Capability answers of the driver API: every id in its form with the size-then-fill
// protocol, the shared list operations and the answers that combine settings.
#include <set>

#include "tests/settingsapi/caps_fixture.h"

namespace {

enum class Form { Off, Flag, Number, Values, Names, Pair16, Pair32, Sizes };

// The form of every capability id, as outside programs rely on it.
Form FormOf(DWORD id, int* width) {
    *width = 64;
    static const std::set<DWORD> off = {58, 59, 68};
    static const std::set<DWORD> values = {2,  4,  6,  10, 15, 18, 30, 32, 39,  40,  41,  45,  47,  54,  56,  61,
                                           66, 67, 75, 77, 85, 92, 93, 103, 104, 105, 106, 107, 109, 266, 268, 271,
                                           275, 277, 278, 281};
    static const std::set<DWORD> names = {3, 5, 7, 11, 16, 33, 86, 127, 267, 269, 272, 279, 282};
    static const std::set<DWORD> numbers = {17,  26,  27,  28,  29,  35,  36,  37,  38,  76,  83,  89,
                                            90,  91,  100, 113, 114, 115, 116, 258, 259, 260, 261, 262,
                                            263, 264, 265, API_CAPS_EXTRA_ID};
    if (off.count(id)) return Form::Off;
    if (values.count(id)) return Form::Values;
    if (names.count(id)) {
        *width = id == 3 ? 24 : id == 127 ? 260 : 64;
        return Form::Names;
    }
    if (numbers.count(id)) return Form::Number;
    if (id == 12) return Form::Sizes;
    if (id == 13 || id == 14 || id == 20 || id == 21) return Form::Pair16;
    if (id == 124 || id == 125) return Form::Pair32;
    return Form::Flag;
}

std::vector<DWORD> AllIds() {
    std::vector<DWORD> ids;
    for (DWORD id = 1; id <= 127; ++id) ids.push_back(id);
    for (DWORD id = 257; id <= 282; ++id) ids.push_back(id);
    ids.push_back(API_CAPS_EXTRA_ID);
    return ids;
}

class CapsTest : public apitest::CapsTest {
protected:
    void SetUp() override {
        apitest::CapsTest::SetUp();
        OpenWith();
    }
    std::string Text(UINT stringId) {
        WCHAR wide[256];
        StgLoadUiString(ctx_, stringId, wide, 256, 1);
        char ansi[256];
        WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, 256, nullptr, nullptr);
        return ansi;
    }
};

// Every id at level 16 on the demo printer: the size query twice, the fill into a
// buffer of that size, and the shape of what was written.
TEST_F(CapsTest, EveryCapabilityAnswersInItsForm) {
    for (DWORD id : AllIds()) {
        SCOPED_TRACE(testing::Message() << "capability " << id);
        int width = 0;
        const Form form = FormOf(id, &width);
        const LONG size = Caps(id);
        EXPECT_EQ(Caps(id), size) << "a second size query";
        if (form == Form::Off) {
            EXPECT_EQ(size, 0);
            continue;
        }
        size_t element = 4;
        if (form == Form::Names) element = size_t(width);
        if (form == Form::Sizes) element = 8;
        const size_t count = size > 0 ? size_t(size) : 0;
        const size_t room = (form == Form::Pair16 || form == Form::Pair32) ? 8 : count * element;
        // Two fills over different patterns: a byte that both write alike was written.
        std::vector<unsigned char> a(room + 64, 0xA5), b(room + 64, 0x5A);
        const LONG filledA = Caps(id, a.data());
        const LONG filledB = Caps(id, b.data());
        EXPECT_EQ(filledA, filledB);
        EXPECT_EQ(filledA, size) << "the fill answers the count of the size query";
        switch (form) {
        case Form::Flag:
            EXPECT_TRUE(size >= -1 && size <= 2) << size;
            [[fallthrough]];
        case Form::Number:
            EXPECT_EQ(a, std::vector<unsigned char>(room + 64, 0xA5)) << "no buffer is written";
            break;
        case Form::Values:
        case Form::Sizes:
            EXPECT_GE(size, -1);
            for (size_t i = 0; i < room; ++i) EXPECT_EQ(a[i], b[i]) << "element byte " << i;
            for (size_t i = room; i < a.size(); ++i) ASSERT_EQ(a[i], 0xA5) << "written past the list at " << i;
            break;
        case Form::Names:
            if (id == 269) {
                // The demo's balance presets have no name for outside programs (naming
                // mode 0 names only the options of the name table): each slot is left
                // as the caller passed it.
                EXPECT_EQ(size, 4);
                EXPECT_EQ(a, std::vector<unsigned char>(room + 64, 0xA5));
                break;
            }
            for (size_t s = 0; s < count; ++s) {
                const void* end = memchr(a.data() + s * element, 0, element);
                ASSERT_NE(end, nullptr) << "slot " << s << " holds no terminated name";
                const size_t length = size_t(static_cast<const unsigned char*>(end) - (a.data() + s * element));
                EXPECT_EQ(memcmp(a.data() + s * element, b.data() + s * element, length + 1), 0) << "slot " << s;
            }
            for (size_t i = room; i < a.size(); ++i) ASSERT_EQ(a[i], 0xA5) << "written past the slots at " << i;
            break;
        case Form::Pair16:
            if (size != -1) {
                WORD pair[2];
                memcpy(pair, a.data(), 4);
                EXPECT_EQ(DWORD(size), (DWORD(pair[1]) << 16) | pair[0]);
                EXPECT_EQ(memcmp(a.data(), b.data(), 4), 0);
            }
            break;
        case Form::Pair32:
            EXPECT_EQ(size, 1);
            EXPECT_EQ(memcmp(a.data(), b.data(), 8), 0);
            break;
        case Form::Off: break;
        }
    }
}

// Every answer a row of the table names has its handler; only the rows without answer
// are left without one.
TEST(CapsTable, EveryNamedAnswerIsBound) {
    int count = 0;
    const ApiCapsRow* rows = TblApiCapsRows(&count);
    std::set<DWORD> unbound;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(ApiCapsFindRow(rows[i].id), &rows[i]);
        if (rows[i].answer) {
            EXPECT_NE(ApiCapsHandlerFor(&rows[i]), nullptr) << rows[i].answer;
        } else {
            unbound.insert(rows[i].id);
        }
    }
    // Only the rows that are off.
    EXPECT_EQ(unbound, (std::set<DWORD>{58, 59, 68}));
    EXPECT_EQ(ApiCapsFindRow(0), nullptr);
    EXPECT_EQ(ApiCapsFindRow(128), nullptr);
    ApiSetActiveLevel(16);
    EXPECT_EQ(ApiFindCapsRecord(6)->handler, ApiCapsHandlerFor(ApiCapsFindRow(6)));
    ApiSetActiveLevel(3);
}

// What the demo printer answers: a colour machine with trays, a finisher, duplex and
// stamps (the printer of the test holds none of its own: only slot 256 is listed), and
// none of the authentication settings.
TEST_F(CapsTest, DemoPrinterAnswers) {
    EXPECT_EQ(Values(6), (std::vector<LONG>{0, 2, 4, 31, 32}));
    EXPECT_EQ(Caps(1), 1);
    EXPECT_EQ(Caps(24), 1);
    EXPECT_EQ(Caps(8), 0);  // colour is on no control of the demo's dialogs
    EXPECT_EQ(Caps(74), 1);
    EXPECT_EQ(Caps(95), 1);
    EXPECT_EQ(Caps(17), 999);
    EXPECT_EQ(Caps(31), 1);
    EXPECT_EQ(Values(32), (std::vector<LONG>{256}));
    EXPECT_EQ(Values(45), (std::vector<LONG>{1, 2}));
    EXPECT_EQ(Values(75), (std::vector<LONG>{0, 1, 2, 3})) << "the fold types of the folding unit";
    EXPECT_EQ(Values(77), (std::vector<LONG>{1, 2})) << "the text and picture stamps' print choices are usable";
    EXPECT_EQ(Caps(API_CAPS_EXTRA_ID), 1) << "a colour machine";
}

TEST(CapsLists, OutputTraysLeadWithZero) {
    const struct {
        std::vector<int32_t> found;
        std::vector<LONG> expected;
    } cases[] = {
        {{5}, {0}},  {{5, 6}, {0, 5, 6}},       {{0, 5, 6}, {0, 5, 6}},     {{0, 5}, {0}},
        {{0}, {0}},  {{5, 0, 6, 7}, {0, 5, 6, 7}}, {{0, 0, 5, 6}, {0, 5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.found.size() << " found, first " << c.found[0]);
        const int32_t n = int32_t(c.found.size());
        EXPECT_EQ(ApiCapsLeadTrayList(c.found.data(), n, nullptr), LONG(c.expected.size()));
        std::vector<LONG> out(c.found.size() + 2, -7);
        LONG count = ApiCapsLeadTrayList(c.found.data(), n, out.data());
        ASSERT_EQ(count, LONG(c.expected.size()));
        EXPECT_EQ(std::vector<LONG>(out.begin(), out.begin() + count), c.expected);
        EXPECT_EQ(out[size_t(count)], -7);
    }
}

TEST_F(CapsTest, OutputTraysFollowTheInstalledFinisher) {
    EXPECT_EQ(Values(6), (std::vector<LONG>{0, 2, 4, 31, 32}));
    Set(10058, 0);
    EXPECT_EQ(Values(6), (std::vector<LONG>{0, 2, 4}));
}

TEST_F(CapsTest, CommandValueWithoutOptionIsNamedByString204) {
    const std::vector<std::string> names = Names(7);
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], Text(204));
    EXPECT_EQ(names[0], "Other");
    EXPECT_EQ(names[1], "Upper tray");
    EXPECT_EQ(names[2], "Lower tray");
    EXPECT_EQ(names[3], "Finisher proof tray");
    EXPECT_EQ(names[4], "Finisher shift tray");
}

TEST_F(CapsTest, OptionNamesByNamingMode) {
    const int width = 64;
    // Orientation: both options are in the name map.
    std::vector<char> slots(2 * width, '#');
    ASSERT_EQ(ApiCapsOptionNames(ctx_, 0, slots.data(), 7, width, 1), 2);
    EXPECT_STREQ(slots.data(), "Portrait");
    EXPECT_STREQ(slots.data() + width, "Landscape");
    ASSERT_EQ(ApiCapsOptionNames(ctx_, 0, slots.data(), 7, width, 0), 2);
    EXPECT_STREQ(slots.data(), "Portrait orientation");
    EXPECT_STREQ(slots.data() + width, "Landscape orientation");
    // Sort: its options are not in the map, so mode 0 leaves the caller's bytes.
    const LONG n = ApiCapsOptionNames(ctx_, 0, nullptr, 119, width, 0);
    ASSERT_GT(n, 0);
    std::vector<char> sort(size_t(n) * width, '#');
    EXPECT_EQ(ApiCapsOptionNames(ctx_, 0, sort.data(), 119, width, 0), n);
    EXPECT_EQ(sort, std::vector<char>(size_t(n) * width, '#'));
    EXPECT_EQ(ApiCapsOptionNames(ctx_, 0, sort.data(), 119, width, 1), n);
    EXPECT_STREQ(sort.data(), "Off");
    EXPECT_EQ(ApiCapsOptionNames(ctx_, 0, nullptr, 1, width, 1), -1) << "an item without node";
}

TEST(CapsNames, OptionStringsMapToTheirApiStrings) {
    const struct {
        WORD option, api;
    } cases[] = {
        // The first and last rows, two options of one API string, then options never named.
        {2284, 261}, {2285, 262}, {2672, 92}, {2669, 92}, {2132, 60405}, {3228, 13652},
        {0, 0},      {2283, 0},   {3229, 0},  {60405, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ApiMapNameString(c.option), c.api) << c.option;
}

TEST(CapsNames, NameSlotsAreNeverCut) {
    plattest::Profile().acp = 932;
    const struct {
        std::u16string name;
        int width;
        bool fits;
        size_t bytes;  // with the terminator
    } cases[] = {
        {std::u16string(63, u'a'), 64, true, 64},
        {std::u16string(64, u'a'), 64, false, 0},
        {std::u16string(31, u'\u3042'), 64, true, 63},
        {std::u16string(32, u'\u3042'), 64, false, 0},  // 65 bytes: the last character would be cut
        {std::u16string(40, u'\u3042'), 64, false, 0},
        {std::u16string(11, u'\u3042') + u"a", 24, true, 24},
        {u"", 24, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name.size() << " characters into " << c.width);
        std::vector<char> slot(size_t(c.width) + 4, '#');
        EXPECT_EQ(ApiCapsPutName(c.name.c_str(), slot.data(), c.width), c.fits);
        if (c.fits) {
            EXPECT_EQ(strlen(slot.data()) + 1, c.bytes);
            EXPECT_EQ(slot[c.bytes], '#') << "bytes behind the terminator keep what they held";
        } else {
            EXPECT_EQ(slot, std::vector<char>(size_t(c.width) + 4, '#')) << "a name that does not fit writes nothing";
        }
    }
    plattest::ResetProfile();
}

// Whichever allocation fails, a list answers -1 or the whole list: never a count
// with elements it did not write.
TEST_F(CapsTest, ListWithoutWorkingMemoryAnswersMinusOne) {
    for (DWORD id : {6u, 7u}) {
        SCOPED_TRACE(id);
        const size_t bytes = size_t(Caps(id)) * (id == 7 ? 64 : 4);
        ASSERT_GT(bytes, 0u);
        std::vector<char> whole(bytes, '#');
        ASSERT_GT(Caps(id, whole.data()), 0);
        bool failed = false;
        for (int nth = 1; nth <= 300; ++nth) {
            std::vector<char> buffer(bytes, '#');
            plattest::FailAllocationAfter(nth);
            const LONG answer = Caps(id, buffer.data());
            plattest::FailAllocationAfter(0);
            if (answer == -1) {
                failed = true;
                EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_GENERAL);
                continue;
            }
            EXPECT_EQ(answer, Caps(id)) << "allocation " << nth;
            EXPECT_EQ(buffer, whole) << "allocation " << nth;
        }
        EXPECT_TRUE(failed);
    }
}

TEST_F(CapsTest, TableRowsOfSingleTests) {
    EXPECT_EQ(Caps(50), Caps(51));
    Set(10070, 1);
    EXPECT_EQ(Caps(50), 1);
    EXPECT_EQ(Caps(51), 1);
    Set(10070, 0);
    EXPECT_EQ(Caps(50), 0);
    // The extra row answers the stored value of item 234, not a flag.
    Set(234, 5);
    EXPECT_EQ(Caps(API_CAPS_EXTRA_ID), 5);
}

TEST_F(CapsTest, FuncFlagBit9NeedsLevel15) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"VDLXAPI", u"VDLXAPIFunc1", u"516", ModelIni().c_str()));
    const struct {
        LONG level;
        LONG bit9;
        LONG bit2;
    } cases[] = {{14, 0, 1}, {15, 1, 1}, {16, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        ApiSetActiveLevel(c.level);
        // Below level 15 the id is unknown to the dispatcher; its answer says 0 as well.
        EXPECT_EQ(ApiQueryCapability(ctx_, 118, nullptr), c.bit9);
        EXPECT_EQ(ApiCapsAsk(ctx_, 118, nullptr), c.bit9);
        EXPECT_EQ(ApiQueryCapability(ctx_, 57, nullptr), c.bit2);
    }
    ASSERT_TRUE(WritePrivateProfileStringW(u"VDLXAPI", u"VDLXAPIFunc1", u"4", ModelIni().c_str()));
    ApiSetActiveLevel(16);
    EXPECT_EQ(ApiQueryCapability(ctx_, 118, nullptr), 0);
}

TEST_F(CapsTest, EmulationIsRefusedForModelVariant1) {
    ASSERT_NE(ctx_->modelRecord, nullptr);
    const auto saved = ctx_->modelRecord->modelVariant;
    ctx_->modelRecord->modelVariant = 1;
    EXPECT_EQ(Caps(45), -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_MODEL_VARIANT);
    ctx_->modelRecord->modelVariant = saved;
}

TEST_F(CapsTest, PaperMaximumIsAPairInOneAnswer) {
    SHORT pair[2] = {-1, -1};
    const LONG answer = Caps(13, pair);
    EXPECT_EQ(DWORD(answer), (DWORD(WORD(pair[1])) << 16) | WORD(pair[0]));
    EXPECT_GT(pair[0], 0);
    EXPECT_GE(pair[1], pair[0]);
}

}  // namespace

namespace {

// The shift-margin answers of a model with one of the two shift margins.
class ShiftMarginTest : public apitest::CapsTest {};

TEST_F(ShiftMarginTest, OnlyTheSecondShiftMarginCounts) {
    const struct {
        const char* key;
        LONG shift;
        LONG xMax, xMin, yMax, yMin;
    } cases[] = {
        // 2400 dots at 1200 dpi: 50.8 mm, 508 in tenths of a millimetre.
        {"qdmShiftMarginY", 1, -1, -1, 508, 3},
        {"qdmShiftMarginX", 0, 508, 3, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const char* other = c.shift ? "QDV_qdmShiftMarginX" : "QDV_qdmShiftMarginY";
        OpenWith(std::string("*OpenUI *QDV_") + c.key + ": Numeric\n*NumericValue: \"3 0 12 2400 1 1\"\n*CloseUI\n",
                 {other});
        EXPECT_EQ(Caps(34), c.shift);
        EXPECT_EQ(Caps(35), c.xMax);
        EXPECT_EQ(Caps(36), c.xMin);
        EXPECT_EQ(Caps(37), c.yMax);
        EXPECT_EQ(Caps(38), c.yMin);
        ApiCloseContext(ctx_);
        handles_.clear();
        StgFlushContextCache(1);
        MdlFreeModelCache();
    }
}

// The corner positions of a model whose corner switch has no position list.
class CornerListTest : public apitest::CapsTest {};

TEST_F(CornerListTest, FailingListAnswersZero) {
    // The corner switch is usable, but the model has no corner-position list to read.
    OpenWith("*OpenUI *QDV_qdmFunc2SelectEdgeCorner: Boolean\n*DefaultQDV_qdmFunc2SelectEdgeCorner: False\n"
             "*CloseUI\n");
    ASSERT_EQ(Caps(108), 1);
    ASSERT_EQ(MdlQueryOptionValues(ctx_, nullptr, 690), -1);
    DWORD values[8] = {};
    EXPECT_EQ(Caps(109), 0);
    EXPECT_EQ(Caps(109, values), 0);
}

}  // namespace
