// The font lists in printer data: written from the model on first use, read into
// heap lists behind items 10005, 10007 and 10009, compared with the baseline, freed.
#include <cstring>

#include "platform/testing.h"
#include "tests/common/persist/persist_fixture.h"

namespace {

using persisttest::Bytes;

// Runs the font list loaders, savers and table reader and writer against a test printer and checks
// three places: the values in the printer data, the items of the context and the count of live
// heap lists. The helpers here build the expected bytes and list the stored names. Taking the
// count before a step and comparing it afterwards is how a test proves that lists were freed or
// kept.
class FontTablesTest : public persisttest::PersistTest {
protected:
    // Names of the printer data in the order they were first written.
    std::vector<std::u16string> ValueNames() {
        std::vector<std::u16string> names;
        // There is no upper index. The loop ends at the first answer other than success, so a name
        // or value too big for the buffers would cut the list short as well.
        for (DWORD i = 0;; ++i) {
            WCHAR name[128] = {};
            BYTE data[4096];
            DWORD nameNeeded = 0, dataNeeded = 0, type = 0;
            // Both sizes are in bytes, so sizeof name (256 for 128 characters) is right here and a
            // character count would not be.
            if (EnumPrinterDataW(printer_, i, name, sizeof name, &nameNeeded, &type, data, sizeof data,
                                 &dataNeeded) != ERROR_SUCCESS)
                break;
            names.push_back(name);
        }
        return names;
    }
    // The entry starts zeroed and the names are copied without a terminator, so each name must be
    // shorter than its field for the zero behind it to end the text.
    static FontSubstEntry Pair(const char16_t* face, const char16_t* device) {
        FontSubstEntry e{};
        std::memcpy(e.face, face, std::char_traits<char16_t>::length(face) * 2);
        std::memcpy(e.deviceFont, device, std::char_traits<char16_t>::length(device) * 2);
        return e;
    }
    // Gives the stored form of a name: 64 bytes, UTF-16, padded with zeros. "Arial" takes 10 bytes
    // and 54 zeros follow. A name may have at most 31 characters if a terminator is to remain.
    static std::string Name64(const char16_t* name) {
        std::string s(64, '\0');
        std::memcpy(s.data(), name, std::char_traits<char16_t>::length(name) * 2);
        return s;
    }
};

TEST_F(FontTablesTest, FirstLoadStoresTheModelsLists) {
    UseDemoModel();
    // Counted before the context exists, so the difference further down belongs to this context
    // alone.
    long lists = StgFontListLiveCount();
    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx, nullptr);
    std::string bytes;
    ASSERT_TRUE(Stored(u"DeviceFontNum", &bytes));
    EXPECT_EQ(bytes, Bytes({6, 0}));
    ASSERT_TRUE(Stored(u"DeviceFont", &bytes));
    // An entry is 68 bytes: 4 bytes that begin with the id, then 64 bytes of name. The second
    // entry therefore starts at byte 68 and its name at byte 72.
    ASSERT_EQ(bytes.size(), 6u * 68);
    // The first entry is "no substitute" (id 0xFFFF); the faces follow.
    EXPECT_EQ(bytes.substr(0, 4), Bytes({0xFF, 0xFF, 0, 0}));
    EXPECT_EQ(bytes.substr(68, 4), Bytes({1, 0, 0, 0}));
    // The length 14 (7 characters of 2 bytes) is given because the literal holds zeros and would
    // otherwise end after the "C".
    EXPECT_EQ(bytes.substr(72, 14), std::string("C\0o\0u\0r\0i\0e\0r\0", 14));
    ASSERT_TRUE(Stored(u"OptionFontNum", &bytes));
    EXPECT_EQ(bytes, Bytes({2, 0}));
    ASSERT_TRUE(Stored(u"FontTableNum", &bytes));
    EXPECT_EQ(bytes, Bytes({4, 0}));
    ASSERT_TRUE(Stored(u"TTFontTable1", &bytes));
    EXPECT_EQ(bytes, Name64(u"Arial"));
    // The numbers in the value names start at 1, so DevFontTable4 belongs to the pair at index 3.
    ASSERT_TRUE(Stored(u"DevFontTable4", &bytes));
    EXPECT_EQ(bytes, Name64(u"Symbol"));

    EXPECT_EQ(Get(ctx, 10006), 6u);
    EXPECT_EQ(Get(ctx, 10008), 2u);
    EXPECT_EQ(Get(ctx, 10004), 4u);
    auto* devices = static_cast<FontListEntry*>(StgFontListGet(DWORD(Get(ctx, 10007))));
    ASSERT_NE(devices, nullptr);
    // With "no substitute" at index 0, the first face has id 1 and index and id agree from there
    // on.
    EXPECT_EQ(devices[5].id, 5);
    EXPECT_EQ(std::u16string(devices[5].name), u"Symbol");
    auto* pairs = static_cast<FontSubstEntry*>(StgFontListGet(DWORD(Get(ctx, 10005))));
    ASSERT_NE(pairs, nullptr);
    EXPECT_EQ(std::u16string(pairs[2].face), u"Times New Roman");
    EXPECT_EQ(std::u16string(pairs[2].deviceFont), u"Times Roman");
    // Live lists and the baseline's copies.
    EXPECT_EQ(StgFontListLiveCount(), lists + 6);
    StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
    // The context was destroyed by hand just above, so the fixture must not keep it for its own
    // cleanup.
    open_.clear();
    EXPECT_EQ(StgFontListLiveCount(), lists);
}

TEST_F(FontTablesTest, StoredCountsOfZero) {
    UseDemoModel();
    SettingsContext* ctx = Keep();
    Store(u"DeviceFontNum", Bytes({0, 0}));
    Store(u"FontTableNum", Bytes({0, 0}));
    // The lists were already loaded when the context was made, so the zeros below come from this
    // second load. A count of zero device fonts is reported as a failure.
    EXPECT_FALSE(PrsLoadDeviceFonts(printer_, ctx));
    EXPECT_EQ(Get(ctx, 10006), 0u);
    EXPECT_EQ(Get(ctx, 10007), 0u);
    // An empty substitution table, unlike an empty device font list, counts as success.
    EXPECT_TRUE(PrsLoadFontSubstitution(printer_, ctx));
    EXPECT_EQ(Get(ctx, 10004), 0u);
    EXPECT_EQ(Get(ctx, 10005), 0u);
    // The device fonts make the combined load fail, but it does not stop there.
    EXPECT_FALSE(PrsLoadFontLists(printer_, ctx));
    EXPECT_EQ(Get(ctx, 10008), 2u);  // the option fonts still load
}

TEST_F(FontTablesTest, MissingPairFailsTheWholeTableAndKeepsNothing) {
    UseDemoModel();
    SettingsContext* ctx = Keep();
    ASSERT_EQ(Get(ctx, 10004), 4u);
    // A string of its own, because DeletePrinterDataW takes a pointer to non-const characters.
    std::u16string gone = u"TTFontTable3";
    ASSERT_EQ(DeletePrinterDataW(printer_, gone.data()), DWORD(ERROR_SUCCESS));
    FontSubstEntry read[4];
    // The fill pattern is not zero, so the empty names checked below must have been written by the
    // reader.
    std::memset(read, 0x55, sizeof read);
    // The reader goes on past the missing pair and still returns the error: index 2 (pair 3) is
    // emptied, although DevFontTable3 is still stored, and index 3 is filled.
    EXPECT_EQ(PrsReadFontTable(printer_, read, 4, 0), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(std::u16string(read[1].face), u"Courier New");
    EXPECT_EQ(read[2].face[0], 0);
    EXPECT_EQ(read[2].deviceFont[0], 0);  // both names of the pair are left empty
    EXPECT_EQ(std::u16string(read[3].deviceFont), u"Symbol");
    // A null table gets the out-of-memory error, the same answer a failed allocation would need.
    EXPECT_EQ(PrsReadFontTable(printer_, nullptr, 4, 0), DWORD(ERROR_NOT_ENOUGH_MEMORY));

    long lists = StgFontListLiveCount();
    EXPECT_FALSE(PrsLoadFontSubstitution(printer_, ctx));
    EXPECT_EQ(Get(ctx, 10004), 0u);
    EXPECT_EQ(Get(ctx, 10005), 0u);
    // Only the list behind 10005 is gone. Its copy in the baseline is still counted.
    EXPECT_EQ(StgFontListLiveCount(), lists - 1);  // the old list went, no new one stays
}

TEST_F(FontTablesTest, TableWriterNamesAndOrder) {
    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx, nullptr);
    const FontSubstEntry table[2] = {Pair(u"Arial", u"Helvetica"), Pair(u"Courier New", u"Courier")};
    // The rows run in order on one printer. The third depends on the first having created
    // LastFontTableNum already.
    const struct {
        DWORD count;
        DWORD flags;
        std::vector<std::u16string> names;
    } rows[] = {
        {2, 0, {u"TTFontTable1", u"DevFontTable1", u"TTFontTable2", u"DevFontTable2", u"LastFontTableNum"}},
        {2, PRS_FONTS_DEFAULT_TABLE,
         {u"TTFontDefTable1", u"DevFontDefTable1", u"TTFontDefTable2", u"DevFontDefTable2", u"DefFontTableNum"}},
        {0, 0, {u"LastFontTableNum"}},
    };
    for (const auto& r : rows) {
        std::vector<std::u16string> before = ValueNames();
        ASSERT_TRUE(PrsWriteFontTable(printer_, table, r.count, r.flags));
        std::vector<std::u16string> after = ValueNames();
        // New names are appended and a rewritten value keeps its place, so everything past the old
        // size was added by this call, in writing order: pair by pair, the count last.
        std::vector<std::u16string> added(after.begin() + long(before.size()), after.end());
        // A count of zero writes no pair and only rewrites the existing count, so the value is
        // checked in place of the names.
        if (r.count == 0) {
            EXPECT_TRUE(added.empty());
            std::string bytes;
            ASSERT_TRUE(Stored(u"LastFontTableNum", &bytes));
            EXPECT_EQ(bytes, Bytes({0, 0}));
            continue;
        }
        EXPECT_EQ(added, r.names);
    }
    std::string bytes;
    ASSERT_TRUE(Stored(u"DevFontDefTable2", &bytes));
    EXPECT_EQ(bytes, Name64(u"Courier"));
    EXPECT_FALSE(PrsWriteFontTable(printer_, nullptr, 1, 0));
}

TEST_F(FontTablesTest, InterfaceModuleDropsPairsOfALongerEarlierTable) {
    SettingsContext* ctx = Keep();
    const FontSubstEntry five[5] = {Pair(u"A", u"a"), Pair(u"B", u"b"), Pair(u"C", u"c"), Pair(u"D", u"d"),
                                    Pair(u"E", u"e")};
    ASSERT_TRUE(PrsWriteFontTable(printer_, five, 5, 0));
    // Switched only after the table of five is stored, so that just the shorter write runs as the
    // interface module.
    CmnSetFlavourForTest(CMN_FLAVOUR_UI);
    const FontSubstEntry two[2] = {Pair(u"X", u"x"), Pair(u"Y", u"y")};
    ASSERT_TRUE(PrsWriteFontTable(printer_, two, 2, 0));
    std::string bytes;
    ASSERT_TRUE(Stored(u"TTFontTable2", &bytes));
    EXPECT_EQ(bytes, Name64(u"Y"));
    // Pairs 3 to 5 are the surplus of five over two, and the loop tests both ends of that range.
    // The 13 in the message covers the longer of the names.
    for (const char16_t* name : {u"TTFontTable3", u"DevFontTable3", u"TTFontTable5", u"DevFontTable5"})
        EXPECT_FALSE(Stored(name, nullptr)) << std::string(name, name + 13);
    ASSERT_TRUE(Stored(u"LastFontTableNum", &bytes));
    EXPECT_EQ(bytes, Bytes({2, 0}));
    (void)ctx;
}

TEST_F(FontTablesTest, UnchangedListIsWrittenOnlyOutsideOpenKindZero) {
    UseDemoModel();
    SettingsContext* ctx = Keep();
    ASSERT_EQ(Get(ctx, 10006), 6u);
    // Loading wrote values too, so the count is taken here to see the saves alone.
    long before = plattest::PrinterDataWrites();
    EXPECT_TRUE(PrsSaveDeviceFonts(printer_, ctx, PRS_FONTS_IF_CHANGED));
    EXPECT_TRUE(PrsSaveFontSubstitution(printer_, ctx, PRS_FONTS_IF_CHANGED));
    EXPECT_EQ(plattest::PrinterDataWrites(), before);
    // A changed name is written.
    static_cast<FontListEntry*>(StgFontListGet(DWORD(Get(ctx, 10007))))[0].name[0] = u'K';
    EXPECT_TRUE(PrsSaveDeviceFonts(printer_, ctx, PRS_FONTS_IF_CHANGED));
    // Two writes are the list and its count. The edit in place shows up as a change because the
    // baseline holds a copy of its own.
    EXPECT_EQ(plattest::PrinterDataWrites(), before + 2);

    SettingsContext* other = Open(3, STG_MODE_DRIVER_API, OpenPrinter(u"P1"));
    ASSERT_NE(other, nullptr);
    open_.push_back(other);
    StgSetItemValue(other, 10006, Get(ctx, 10006));
    StgSetItemValue(other, 10007, Get(ctx, 10007));
    // Captured after the list is set, so item and baseline agree and the two writes below can't
    // come from a difference. They come from the way this context was opened.
    StgCaptureBaseline(other);
    before = plattest::PrinterDataWrites();
    EXPECT_TRUE(PrsSaveDeviceFonts(printer_, other, PRS_FONTS_IF_CHANGED));
    EXPECT_EQ(plattest::PrinterDataWrites(), before + 2);
    StgSetItemValue(other, 10007, 0);  // the list belongs to ctx
}

TEST_F(FontTablesTest, FreeingTheListsZeroesTheirItems) {
    UseDemoModel();
    SettingsContext* ctx = Keep();
    long lists = StgFontListLiveCount();
    EXPECT_TRUE(PrsFreeFontLists(ctx));
    for (WORD id : {10005, 10007, 10009}) EXPECT_EQ(Get(ctx, id), 0u) << id;
    // The three baseline copies outlive this call, so the count falls by 3 and not by 6.
    EXPECT_EQ(StgFontListLiveCount(), lists - 3);
    // A null context is accepted and reported as success.
    EXPECT_TRUE(PrsFreeFontLists(nullptr));
}

}  // namespace
