// The item store: lookup, typed reads and writes with their side effects, value
// codes, text items and the change word.
#include <cstring>
#include <memory>
#include <string>

#include "tests/common/settings/settings_fixture.h"

namespace {

// Each test gets its own context from Keep() and works on it from two sides: through the Stg
// functions, and by looking straight into the byte buffer and the descriptors of the item table.
// Comparing the two pins down the storage layout as well as the results. Tests that check marks
// first clear the low two stateBits or the dirty flag themselves, because an earlier write may
// have set them.
class ItemsTest : public settingstest::ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        ctx_ = Keep();
        // A fatal failure in SetUp keeps googletest from running the test body, so the tests use
        // ctx_ without checking it again.
        ASSERT_NE(ctx_, nullptr);
    }
    // Start of the raw settings bytes. The tests count DEVMODE offsets from 0, block 2 from 1236
    // and block 3 from 6500.
    BYTE* Bytes() { return ctx_->buffer->bytes; }
    // An item of the table with the given value type.
    ItemDescriptor* ItemOfType(uint32_t type) {
        // Takes the first match in table order. A type that no item has gives null, so callers
        // must check before they use the result.
        for (int i = 0; i < ctx_->itemTable->count; ++i) {
            ItemDescriptor& item = ctx_->itemTable->items[i];
            if (STG_TYPE_VALUE(item.typeWord) == type) return &item;
        }
        return nullptr;
    }
    SettingsContext* ctx_ = nullptr;
};

// The table joins two id ranges without a gap: 1 to 1559 sit at positions 1 to 1559, and 10001 to
// 10434 follow at 1560 to 1993. Id 10434, for example, is at 1559 + 434 = 1993. The ids just
// outside each end (0, 1560, 10000, 10435) must find nothing.
TEST_F(ItemsTest, FindByIdInBothRanges) {
    const struct {
        WORD id;
        int position;  // 1-based position in the table; 0: not found
    } cases[] = {
        {1, 1}, {1559, 1559}, {10001, 1560}, {10434, 1993}, {0, 0},
        {1560, 0}, {10000, 0}, {10435, 0}, {12000, 0}, {65535, 0},
    };
    for (const auto& c : cases) {
        ItemDescriptor* item = StgFindItem(ctx_, c.id);
        if (c.position == 0) {
            EXPECT_EQ(item, nullptr) << c.id;
        } else {
            ASSERT_NE(item, nullptr) << c.id;
            EXPECT_EQ(item->id, c.id);
            // The pointer difference counts from 0, the positions in the cases from 1.
            EXPECT_EQ(item - ctx_->itemTable->items, c.position - 1);
        }
    }
    EXPECT_EQ(StgFindItem(nullptr, 7), nullptr);
}

TEST_F(ItemsTest, TypedValuesSitAtTheirFixedPlaces) {
    // The value is stored low byte first, so 2 shows up at offset 76 and the high byte at 77 is 0.
    StgSetItemValue(ctx_, 7, 2);  // dmOrientation: 16-bit at DEVMODE offset 76
    EXPECT_EQ(Bytes()[76], 2);
    EXPECT_EQ(Bytes()[77], 0);
    StgSetItemValue(ctx_, 37, 0xff);  // qdmPresetNo: signed 8-bit at 370
    EXPECT_EQ(Bytes()[370], 0xff);
    EXPECT_EQ(StgGetItemValue(ctx_, 37, nullptr), 0xffffffffull);  // sign-extended to 32 bits only
    // The whole byte is compared, so this also expects the other seven bits of byte 462 to be
    // clear.
    StgSetItemValue(ctx_, 101, 1);  // qdmHFFuncSelectPage: bit 1 of byte 462
    EXPECT_EQ(Bytes()[462], 0x02);
    // Only the low byte of 0x1234 fits the 8-bit item; 0x12 is dropped and does not reach the next
    // byte.
    StgSetItemValue(ctx_, 10002, 0x1234);  // qdmLogCodeUse: unsigned 8-bit at block 2 offset 1
    EXPECT_EQ(Bytes()[1236 + 1], 0x34);
    EXPECT_EQ(StgGetItemValue(ctx_, 10002, nullptr), 0x34u);
    // With the low byte first, bit 31 is the top bit of the word's fourth byte, hence + 3 and
    // 0x80. Reading shifts it back down to 1.
    StgSetItemValue(ctx_, 10417, 1);  // bit 31 of the word at block 2 offset 336
    EXPECT_EQ(Bytes()[1236 + 336 + 3], 0x80);
    EXPECT_EQ(StgGetItemValue(ctx_, 10417, nullptr), 1u);
    StgSetItemValue(ctx_, 10417, 0);
    EXPECT_EQ(Bytes()[1236 + 336 + 3], 0x00);
}

// Bit 19 of a 32-bit word stored low byte first is 2 * 8 + 3: bit 3 of the byte at index 2, mask
// 0x08.
TEST_F(ItemsTest, BitTypeNineteenIsBitThreeOfTheThirdByte) {
    ItemDescriptor* item = ItemOfType(35);
    ASSERT_NE(item, nullptr);
    BYTE* at = StgItemAddress(ctx_, item);
    ASSERT_NE(at, nullptr);
    // The neighbouring bits may hold anything, so the test compares with a copy taken before the
    // write instead of with fixed values.
    BYTE before[4];
    std::memcpy(before, at, 4);
    // Writing 7 sets a single bit: the upper bits of 7 must not spill into the neighbours, and the
    // item reads back as 1.
    StgWriteItem(ctx_, item, 7);
    EXPECT_EQ(at[2], before[2] | 0x08);
    EXPECT_EQ(at[0], before[0]);
    EXPECT_EQ(at[1], before[1]);
    EXPECT_EQ(at[3], before[3]);
    EXPECT_EQ(StgReadItem(ctx_, item), 1u);
}

TEST_F(ItemsTest, WriteMarksTheItemAndTheContext) {
    ItemDescriptor* item = nullptr;
    // The third argument hands back the descriptor along with the value; the other calls pass null
    // when they don't need it.
    StgGetItemValue(ctx_, 8, &item);
    ASSERT_NE(item, nullptr);
    item->stateBits &= ~uint64_t(3);
    ctx_->state->dirty = 0;
    EXPECT_EQ(StgSetItemValue(ctx_, 8, 9), 0u);  // no notification classes: result 0
    // The mask 3 checks two things at once: bit 0 was set by the write and bit 1 stayed clear.
    EXPECT_EQ(item->stateBits & 3, 1u);
    EXPECT_EQ(ctx_->state->dirty, 1u);
    EXPECT_EQ(StgGetItemValue(ctx_, 8, nullptr), 9u);
}

// Id 5000 lies in the gap between the two id ranges. A write to it must leave the context
// unmarked, or settings would count as changed when nothing was stored.
TEST_F(ItemsTest, UnknownItemsReadZeroAndTakeNoWrite) {
    ctx_->state->dirty = 0;
    EXPECT_EQ(StgGetItemValue(ctx_, 5000, nullptr), 0u);
    EXPECT_EQ(StgSetItemValue(ctx_, 5000, 1), 0u);
    EXPECT_EQ(ctx_->state->dirty, 0u);
    EXPECT_EQ(StgItemAddress(ctx_, nullptr), nullptr);
    EXPECT_EQ(StgReadItemText(ctx_, nullptr, nullptr), nullptr);
    EXPECT_EQ(StgSetItemFromStringId(ctx_, 5000, 1), 0u);
}

// Item 87 is the scale type, 89 the horizontal and 90 the vertical scale. With type 0, writing 120
// to 89 leaves 90 at 50; with type 1, writing 130 to 89 also stores 130 in 90 and marks it like a
// direct write.
TEST_F(ItemsTest, HorizontalScaleCarriesToVerticalUnderScaleTypeOne) {
    ItemDescriptor* vertical = StgFindItem(ctx_, 90);
    ASSERT_NE(vertical, nullptr);
    StgSetItemValue(ctx_, 87, 0);
    StgSetItemValue(ctx_, 90, 50);
    // This has to follow the write of 50, which marks the item itself.
    vertical->stateBits &= ~uint64_t(3);
    StgSetItemValue(ctx_, 89, 120);
    EXPECT_EQ(StgGetItemValue(ctx_, 90, nullptr), 50u);
    EXPECT_EQ(vertical->stateBits & 3, 0u);
    StgSetItemValue(ctx_, 87, 1);
    StgSetItemValue(ctx_, 89, 130);
    EXPECT_EQ(StgGetItemValue(ctx_, 90, nullptr), 130u);
    EXPECT_EQ(vertical->stateBits & 3, 1u);
    EXPECT_EQ(StgFindItem(ctx_, 89)->stateBits & 3, 1u);
}

TEST_F(ItemsTest, NotificationClassesRaiseTheChangeWord) {
    ItemDescriptor* item = StgFindItem(ctx_, 8);
    // Of 0x20005 the mask 0x11f0000 leaves 0x20000; the low 5 must appear neither in the result of
    // the write nor in the change word.
    item->notifyClasses = 0x20000 | 0x5;  // only the classes within 0x11f0000 count
    // Raising 0 empties the change word, so what is found afterwards comes from this write alone.
    StgRaiseChange(ctx_, 0);
    EXPECT_EQ(StgWriteItem(ctx_, item, 9), 0x20000u);
    EXPECT_EQ(StgGetChangeWord(ctx_), 0x20000u);
}

// The baseline is a second set of values beside the current ones. Writing to it changes neither
// the current value nor the marks; StgCaptureBaseline then takes over the current value, here 12.
TEST_F(ItemsTest, BaselineWritesHaveNoSideEffects) {
    ItemDescriptor* item = StgFindItem(ctx_, 8);
    item->stateBits &= ~uint64_t(3);
    ctx_->state->dirty = 0;
    StgSetBaselineItemValue(ctx_, 8, 11);
    EXPECT_EQ(StgGetBaselineItemValue(ctx_, 8, nullptr), 11u);
    EXPECT_NE(StgGetItemValue(ctx_, 8, nullptr), 11u);
    EXPECT_EQ(item->stateBits & 3, 0u);
    EXPECT_EQ(ctx_->state->dirty, 0u);
    StgSetItemValue(ctx_, 8, 12);
    StgCaptureBaseline(ctx_);
    EXPECT_EQ(StgGetBaselineItemValue(ctx_, 8, nullptr), 12u);
}

// A map pairs stored values with value codes, for paper 9 with 41 and 1 with 48. A value without a
// pair comes back unchanged in either direction, so the result alone doesn't tell whether it was
// mapped; StgIsStoredValueMapped does.
TEST_F(ItemsTest, ValueCodesThroughTheMaps) {
    ItemDescriptor* paper = StgFindItem(ctx_, 8);
    EXPECT_EQ(StgStoredToValueCode(ctx_, paper, 9), 41u);
    EXPECT_EQ(StgStoredToValueCode(ctx_, paper, 2), 2u);  // stored without an option
    EXPECT_FALSE(StgIsStoredValueMapped(ctx_, paper, 2));
    EXPECT_TRUE(StgIsStoredValueMapped(ctx_, paper, 9));
    EXPECT_EQ(StgValueCodeToStored(ctx_, paper, 41), 9u);
    EXPECT_EQ(StgValueCodeToStored(ctx_, paper, 0x10000 | 41), 9u);  // low 16 bits
    EXPECT_EQ(StgValueCodeToStored(ctx_, paper, 777), 777u);
    StgSetValueCode(ctx_, 8, 48);
    EXPECT_EQ(StgGetItemValue(ctx_, 8, nullptr), 1u);
    EXPECT_EQ(StgGetValueCode(ctx_, 8, nullptr), 48u);
    ItemDescriptor* orientation = StgFindItem(ctx_, 7);
    EXPECT_EQ(StgStoredToValueCode(ctx_, orientation, 2), 2027u);
    ItemDescriptor* noMap = StgFindItem(ctx_, 101);
    EXPECT_EQ(StgStoredToValueCode(ctx_, noMap, 5), 5u);
}

// The code for the same stored value depends on item 7: stored 1 gives 6329 while the orientation
// is 1 and 6343 while it is 2. Code that converts duplex values must therefore set the orientation
// first.
TEST_F(ItemsTest, DuplexTypeUsesItsSecondSectionInLandscape) {
    ItemDescriptor* duplex = StgFindItem(ctx_, 94);
    StgSetItemValue(ctx_, 7, 1);
    EXPECT_EQ(StgStoredToValueCode(ctx_, duplex, 1), 6329u);
    StgSetItemValue(ctx_, 7, 2);
    EXPECT_EQ(StgStoredToValueCode(ctx_, duplex, 1), 6343u);
    EXPECT_EQ(StgValueCodeToStored(ctx_, duplex, 6343), 1u);
}

// Reading a numeric item as text still returns a pointer and fills in "wrong", so a non-null
// result doesn't prove that the item holds text.
TEST_F(ItemsTest, NumericItemReadsAsTextWrong) {
    WCHAR text[64];
    EXPECT_NE(StgReadItemText(ctx_, StgFindItem(ctx_, 8), text), nullptr);
    EXPECT_EQ(std::u16string(text), u"wrong");
}

TEST_F(ItemsTest, AnsiTextIsCutToTheItemAndMarked) {
    ItemDescriptor* item = StgFindItem(ctx_, 1249);  // 9-byte ANSI text in block 3 at 3472
    ASSERT_NE(item, nullptr);
    item->stateBits &= ~uint64_t(3);
    // The 14 characters are narrowed and cut to 8, which with the terminator fill the 9 bytes of
    // the item.
    BYTE* at = StgWriteItemText(ctx_, item, u"01.23.45.67.89");
    ASSERT_EQ(at, Bytes() + 6500 + 3472);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(at)), "01.23.45");
    EXPECT_EQ(item->stateBits & 3, 1u);
    EXPECT_EQ(Bytes()[6500 + 3472 + 9], 0);  // nothing past the item
    WCHAR text[16];
    StgReadItemText(ctx_, item, text);
    EXPECT_EQ(std::u16string(text), u"01.23.45");
    // A shorter text must fully replace the longer one, with nothing of "01.23.45" showing behind
    // it.
    StgWriteItemText(ctx_, item, u"7.6");
    StgReadItemText(ctx_, item, text);
    EXPECT_EQ(std::u16string(text), u"7.6");
}

TEST_F(ItemsTest, TypedTextStoreStopsAtTheCallersTerminator) {
    ItemDescriptor* item = StgFindItem(ctx_, 1249);
    BYTE* at = StgItemAddress(ctx_, item);
    // The filler shows that the store also clears the bytes behind the text: 3 characters and 6
    // zeros make up the 9 bytes.
    std::memset(at, 'x', 9);
    auto text = std::make_unique<char[]>(4);  // exactly "7.6" and its terminator
    std::memcpy(text.get(), "7.6", 4);
    // For text items the 64-bit value carries the address of the text. The item's type decides how
    // it is read: as single bytes here, as 16-bit characters for item 1 below.
    StgWriteItem(ctx_, item, uint64_t(uintptr_t(text.get())));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(at), 9), std::string("7.6\0\0\0\0\0\0", 9));
    ItemDescriptor* device = StgFindItem(ctx_, 1);
    auto wide = std::make_unique<char16_t[]>(3);
    std::memcpy(wide.get(), u"ab", 6);
    StgWriteItem(ctx_, device, uint64_t(uintptr_t(wide.get())));
    WCHAR read[40];
    StgReadItemText(ctx_, device, read);
    EXPECT_EQ(std::u16string(read), u"ab");
}

// All 9 bytes are filled, so no terminator is stored. The read must stop at the item's size and
// end the text itself, without picking up the 'B'.
TEST_F(ItemsTest, UnterminatedAnsiItemReadsOnlyItsBytes) {
    ItemDescriptor* item = StgFindItem(ctx_, 1249);
    BYTE* at = StgItemAddress(ctx_, item);
    std::memset(at, 'A', 9);
    at[9] = 'B';  // the next byte belongs to something else
    WCHAR text[16];
    StgReadItemText(ctx_, item, text);
    EXPECT_EQ(std::u16string(text), u"AAAAAAAAA");
}

TEST_F(ItemsTest, WideTextIsCutToTheItem) {
    ItemDescriptor* device = StgFindItem(ctx_, 1);  // dmDeviceName, 32 UTF-16 characters
    ASSERT_NE(device, nullptr);
    std::u16string longName(40, u'n');
    StgWriteItemText(ctx_, device, longName.c_str());
    WCHAR text[80];
    StgReadItemText(ctx_, device, text);
    EXPECT_EQ(std::u16string(text), std::u16string(31, u'n'));
    // Bytes 62 and 63 are the last of the 32 characters. They hold the terminator, which is why
    // only 31 of the 40 letters remain.
    EXPECT_EQ(Bytes()[62], 0);
    EXPECT_EQ(Bytes()[63], 0);
}

// The upper half collects classes while the lower half holds just the last code: 0x10005 raised
// with 0x20007 gives classes 0x30000 and code 7, so 0x30007. Raising 0 resets both.
TEST_F(ItemsTest, ChangeWordKeepsClassesAndTheLatestCode) {
    EXPECT_EQ(StgRaiseChange(ctx_, 0), 0u);
    EXPECT_EQ(StgRaiseChange(ctx_, 0x10000), 0x10000u);
    EXPECT_EQ(StgRaiseChange(ctx_, 0x5), 0x10005u);
    EXPECT_EQ(StgRaiseChange(ctx_, 0x20007), 0x30007u);
    EXPECT_EQ(StgRaiseChange(ctx_, 0), 0u);
    EXPECT_EQ(StgGetChangeWord(ctx_), 0u);
}

// Clearing 0x10000 touches the context's own word only. Clearing 0x10000000 also removes that bit
// from each history copy, which leaves 0x10000 there.
TEST_F(ItemsTest, HistoryWideClassesClearTheHistoryCopiesToo) {
    for (DWORD& copy : ctx_->state->historyChange) copy = 0x10010000;
    StgRaiseChange(ctx_, 0x10010000);
    StgClearChange(ctx_, 0x10000);
    EXPECT_EQ(StgGetChangeWord(ctx_), 0x10000000u);
    for (DWORD copy : ctx_->state->historyChange) EXPECT_EQ(copy, 0x10010000u);
    StgClearChange(ctx_, 0x10000000);
    EXPECT_EQ(StgGetChangeWord(ctx_), 0u);
    for (DWORD copy : ctx_->state->historyChange) EXPECT_EQ(copy, 0x10000u);
    StgSetLastStatus(ctx_, -5);
    EXPECT_EQ(StgGetLastStatus(ctx_), -5);
}

TEST_F(ItemsTest, MetricUnitFollowsItem171) {
    StgSetItemValue(ctx_, 171, 0);
    EXPECT_TRUE(StgIsMetricUnit(ctx_));
    StgSetItemValue(ctx_, 171, 1);
    EXPECT_FALSE(StgIsMetricUnit(ctx_));
}

TEST_F(ItemsTest, SymbolsDialogsAndMessages) {
    const ItemSymbol* binder = StgFindSymbol("QDV_qdmJobBinder");
    ASSERT_NE(binder, nullptr);
    EXPECT_EQ(binder->item, 704);
    EXPECT_EQ(StgFindSymbolByKey(binder->key), binder);
    EXPECT_EQ(StgFindItemByKey(ctx_, binder->key), StgFindItem(ctx_, 704));
    EXPECT_EQ(StgFindSymbol("qdv_qdmjobbinder"), nullptr);  // names are exact
    const ValueSymbol* pass = StgFindValueSymbol(704, 1);
    ASSERT_NE(pass, nullptr);
    EXPECT_STREQ(pass->name, "QDMJOBBINDER_PASSTHROUGH");
    EXPECT_EQ(StgFindValueSymbolByName("QDMJOBBINDER_JBPASS")->stored, 3);
    const ValueSymbol* legal = StgFindValueSymbolByName("IDS_PAPERSIZE_LEGAL");
    ASSERT_NE(legal, nullptr);  // found among the string symbols
    EXPECT_EQ(legal->item, 8);
    EXPECT_EQ(legal->code, 49);
    EXPECT_EQ(StgFindValueSymbol(8, 49), StgFindValueSymbol(8, 49));
    DialogRecord* preset = StgFindDialog(ctx_, 1001);
    ASSERT_NE(preset, nullptr);
    EXPECT_STREQ(preset->name, "QDV_IDD_PRESET");
    EXPECT_EQ(StgFindDialogByName(ctx_, "QDV_IDD_PRESET"), preset);
    EXPECT_NE(StgFindDialogByName(nullptr, "QDV_IDD_PRESET"), nullptr);
    // Valid indexes end at controlCount - 1, so the count itself is the first one that must give
    // null.
    EXPECT_EQ(StgGetControl(preset, preset->controlCount), nullptr);
    EXPECT_EQ(StgGetControl(nullptr, 0), nullptr);
    const MessageSymbol* scale = StgFindMessage(nullptr, 312);
    ASSERT_NE(scale, nullptr);
    EXPECT_STREQ(scale->name, "QDV_ScaleIllegalMessage");
    EXPECT_EQ(scale->message, 235);
    EXPECT_EQ(StgFindMessageByName(ctx_, "QDV_ScaleIllegalMessage"), StgFindMessage(ctx_, 312));
    EXPECT_EQ(std::u16string(StgGetItemKeyName(ctx_, 8)), u"dmPaperSize");
    EXPECT_EQ(StgGetItemKeyName(ctx_, 5000), nullptr);
}

TEST_F(ItemsTest, AllowedValues) {
    EXPECT_TRUE(StgIsValueAllowed(14, 600));
    EXPECT_FALSE(StgIsValueAllowed(14, 500));
    EXPECT_FALSE(StgIsValueAllowed(5000, 0));
    // Every id of the whole range answers by the first record of its item: each listed
    // value is allowed, a value past them is not; an id without a record allows nothing.
    for (int id = INT16_MIN; id <= INT16_MAX; ++id) {
        const AllowedValuesRecord* first = nullptr;
        // A record with item 0 ends the table, so id 0 can't have a record of its own.
        for (const AllowedValuesRecord* r = TblAllowedValues(); r->item != 0 && !first; ++r)
            if (r->item == id) first = r;
        if (!first || first->count == 0) {
            EXPECT_FALSE(StgIsValueAllowed(int16_t(id), 0)) << id;
            continue;
        }
        LONG highest = first->values[0];
        for (int32_t i = 0; i < first->count; ++i) {
            EXPECT_TRUE(StgIsValueAllowed(int16_t(id), first->values[i])) << id;
            if (first->values[i] > highest) highest = first->values[i];
        }
        // One above the highest listed value is certain to be missing from the list, whatever
        // order the values have.
        EXPECT_FALSE(StgIsValueAllowed(int16_t(id), highest + 1)) << id;
    }
    const AllowedValuesRecord* last = StgGetAllowedValuesAt(12);
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->count, 1);
    EXPECT_EQ(last->values[0], 20);
    EXPECT_EQ(StgGetAllowedValuesAt(13), nullptr);
    EXPECT_TRUE(StgIsValueAllowedAt(2, 10007));
    // 20 is the value of the last record, at index 12, so the refusal here comes from the index
    // and not from the value.
    EXPECT_FALSE(StgIsValueAllowedAt(13, 20));
}

}  // namespace
