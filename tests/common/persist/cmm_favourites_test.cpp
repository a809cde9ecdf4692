// Colour-matching favourites: adding to the limit, deleting, reading and writing a
// favourite through the work items, the counters of a new settings INI, the sample and
// scroll-bar events and the driver API's favourite operations.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/persist/persist.h"
#include "tests/common/persist/persist_fixture.h"
#include "data/item_ids.h"

namespace {

// Each test gets a context from Keep(), two dialogs whose controls are bound to the favourite's
// name, its profile and the selector, and the language code that ends every favourite's section
// name. A test seeds the settings INI with WriteFavourites, acts through a command, an event or a
// direct call, and then checks the INI through Key and Favourite or the work items through Text.
class CmmFavouritesTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        PersistTest::SetUp();
        ctx_ = Keep();
        ASSERT_NE(ctx_, nullptr);
        // The controls the dialogs bind to the work items and the selector.
        Bind(4011, {{2823, QDV_wdmFavoriteName}, {2825, QDV_wdmFavoriteProfile}});
        Bind(4010, {{2256, QDV_qdmColorMatchingMode}});
        lang_ = testkit::Utf8(StgGetLanguageCode(ctx_));
    }

    // Replaces the dialog's whole control list, so a second call for the same dialog drops what
    // the first one bound; the last test uses this to take control 2825 away. A failed ASSERT here
    // leaves only this helper, not the test that called it.
    void Bind(WORD dialogId, std::initializer_list<std::pair<WORD, WORD>> controls) {
        DialogRecord* dialog = StgFindDialog(ctx_, dialogId);
        ASSERT_NE(dialog, nullptr);
        auto* list = static_cast<ControlRecord*>(StgAllocZero(uint32_t(controls.size() * sizeof(ControlRecord))));
        int n = 0;
        for (auto [control, item] : controls) {
            list[n].controlId = control;
            // A control is tied to its item by the item's symbolKey, not by the item id. The other
            // fields of the record stay zero from StgAllocZero.
            list[n].symbolKey = int16_t(StgFindItem(ctx_, item)->symbolKey);
            ++n;
        }
        // The old list goes back through StgFree before its pointer is overwritten, and the count
        // changes along with the list, so that a shorter list is not read past its end.
        StgFree(dialog->controls);
        dialog->controls = list;
        dialog->controlCount = int16_t(n);
    }

    std::u16string Ini() { return CmnGetSettingsIniPath(ctx_); }

    // The settings INI with the counters and favourites named "F0", "F1" ...
    void WriteFavourites(int count, int max, int defaults = -1) {
        // WriteFavourites(3, 16) gives CmmCount=3, CmmMax=16, no CmmDefault, and three sections
        // that pair F0 with C:\p0.icc, F1 with C:\p1.icc and F2 with C:\p2.icc.
        std::string text = "[" + lang_ + "]\r\nCmmCount=" + std::to_string(count) + "\r\n";
        // Only a negative number leaves the key out; zero is written, so a test can tell an absent
        // counter from one that is zero.
        if (max >= 0) text += "CmmMax=" + std::to_string(max) + "\r\n";
        if (defaults >= 0) text += "CmmDefault=" + std::to_string(defaults) + "\r\n";
        for (int n = 0; n < count; ++n) {
            text += "[ColorMatching" + std::to_string(n) + lang_ + "]\r\nqdmColorMatchingMode=F" + std::to_string(n) +
                    "\r\nwdmColorProfilePath=C:\\p" + std::to_string(n) + ".icc\r\n";
        }
        WriteFile(Ini(), text);
    }

    // A missing key or section comes back as "<absent>", which keeps it apart from a key with an
    // empty value. Without a path the settings INI is read. The buffer cuts values after 299
    // characters.
    std::u16string Key(const std::string& section, const char16_t* key, const std::u16string& path = u"") {
        WCHAR text[300] = {};
        std::u16string s(section.begin(), section.end());  // ASCII names
        GetPrivateProfileStringW(s.c_str(), key, u"<absent>", text, 300, (path.empty() ? Ini() : path).c_str());
        return text;
    }
    std::u16string Favourite(int n) { return Key("ColorMatching" + std::to_string(n) + lang_, u"qdmColorMatchingMode"); }

    std::u16string Text(WORD item) {
        WCHAR text[600] = {};
        StgReadItemText(ctx_, StgFindItem(ctx_, item), text);
        return text;
    }
    void SetText(WORD item, const char16_t* text) { StgWriteItemText(ctx_, StgFindItem(ctx_, item), text); }

    SettingsContext* ctx_ = nullptr;
    std::string lang_;
};

TEST_F(CmmFavouritesTest, FavouritesAreAddedUpToTheLimitAndTheJudgementFollows) {
    // With a limit of 2, judgement 1292 stays 0 at none and at one favourite and turns to 1 when
    // the count reaches 2.
    WriteFavourites(0, 2);
    EXPECT_EQ(ExtEvalModuleCondition(ctx_, 1292), 0);
    SetText(QDV_wdmFavoriteName, u"Vivid");
    SetText(QDV_wdmFavoriteProfile, u"C:\\vivid.icc");
    StgBroadcastCommand(ctx_, 111);
    EXPECT_EQ(ExtGetCmmCount(ctx_), 1);
    EXPECT_EQ(ExtEvalModuleCondition(ctx_, 1292), 0);
    // Only the name changes; the profile item still holds the path of the first favourite.
    SetText(QDV_wdmFavoriteName, u"Soft");
    StgBroadcastCommand(ctx_, 123);  // through command 111
    EXPECT_EQ(ExtGetCmmCount(ctx_), 2);
    EXPECT_EQ(ExtEvalModuleCondition(ctx_, 1292), 1);
    EXPECT_EQ(Favourite(0), u"Vivid");
    EXPECT_EQ(Key("ColorMatching0" + lang_, u"wdmColorProfilePath"), u"C:\\vivid.icc");
    EXPECT_EQ(Favourite(1), u"Soft");

    // At the limit the command is answered and writes nothing.
    std::string before = ReadFile(Ini());
    SetText(QDV_wdmFavoriteName, u"Third");
    StgBroadcastCommand(ctx_, 111);
    // Comparing the whole file also catches a third section that was written without the count
    // moving.
    EXPECT_EQ(ReadFile(Ini()), before);
    EXPECT_EQ(ExtGetCmmCount(ctx_), 2);
}

// Eight processes add a favourite each at the same moment: the count and every
// favourite's keys are written together, so each finds a slot of its own.
TEST_F(CmmFavouritesTest, EightProcessesAddingFavouritesAtOnceLoseNothing) {
    // Eight adds stay under the limit of 16, so none may be refused. The rounds repeat because a
    // lost update depends on timing and may not show in a single try.
    constexpr int kProcesses = 8, kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        WriteFavourites(0, 16);
        std::vector<int> statuses = persisttest::RunTogether(kProcesses, [&](int p) {
            std::u16string name = testkit::Utf16("F" + std::to_string(p));
            // Name and path both carry the process number, such as F3 with C:\F3.icc, so a section
            // shows which process wrote it.
            SetText(QDV_wdmFavoriteName, name.c_str());
            SetText(QDV_wdmFavoriteProfile, (u"C:\\" + name + u".icc").c_str());
            StgBroadcastCommand(ctx_, 111);
            return 0;
        });
        EXPECT_EQ(statuses, std::vector<int>(kProcesses, 0));
        // Fatal on purpose: the loop below reads one section per expected favourite, and a wrong
        // count would only bury the cause under further failures.
        ASSERT_EQ(ExtGetCmmCount(ctx_), kProcesses);
        std::vector<std::u16string> names;
        for (int n = 0; n < kProcesses; ++n) {
            names.push_back(Favourite(n));
            // The path must belong to the name in the same section; a mismatch would mean that two
            // processes had written into one slot.
            EXPECT_EQ(Key("ColorMatching" + std::to_string(n) + lang_, u"wdmColorProfilePath"),
                      u"C:\\" + names.back() + u".icc")
                << n;
        }
        // Which process gets which slot is left open, so the names are sorted first. The expected
        // list is in text order only while the numbers have one digit: F10 would sort before F2.
        std::sort(names.begin(), names.end());
        std::vector<std::u16string> all;
        for (int p = 0; p < kProcesses; ++p) all.push_back(testkit::Utf16("F" + std::to_string(p)));
        EXPECT_EQ(names, all);
    }
}

TEST_F(CmmFavouritesTest, DeletingMovesTheLaterFavouritesDown) {
    WriteFavourites(3, 16);
    // Three favourites fill slots 0 to 2, so 3 is the first slot past the end and -1 lies before
    // the start. Both are refused with 0 and leave the count alone.
    EXPECT_EQ(ExtDeleteCmmSlot(ctx_, 3), 0);
    EXPECT_EQ(ExtDeleteCmmSlot(ctx_, -1), 0);
    EXPECT_EQ(ExtGetCmmCount(ctx_), 3);
    // Removing slot 1 of three moves F2 from slot 2 into slot 1, name and path together, and
    // lowers the count to 2.
    EXPECT_EQ(ExtDeleteCmmSlot(ctx_, 1), 1);
    EXPECT_EQ(ExtGetCmmCount(ctx_), 2);
    EXPECT_EQ(Favourite(0), u"F0");
    EXPECT_EQ(Favourite(1), u"F2");
    EXPECT_EQ(Key("ColorMatching1" + lang_, u"wdmColorProfilePath"), u"C:\\p2.icc");
    EXPECT_EQ(Favourite(2), u"F2");  // the former last section stays

    // Command 112 deletes the favourite the selector names.
    StgSetItemValue(ctx_, QDV_qdmColorMatchingMode, 201);
    StgBroadcastCommand(ctx_, 112);
    EXPECT_EQ(ExtGetCmmCount(ctx_), 1);
    EXPECT_EQ(Favourite(0), u"F0");
    // After the command the state also holds the selector's value from before the deletion, 201,
    // in the first backup entry.
    EXPECT_EQ(ctx_->state->cmmBackupFlags, 1);
    EXPECT_EQ(ctx_->state->cmmBackup[0], 201);
}

TEST_F(CmmFavouritesTest, ReadingAFavouriteFillsTheWorkItems) {
    WriteFavourites(3, 16);
    const struct {
        int n;
        const char16_t* name;
        const char16_t* path;
    } cases[] = {{1, u"F1", u"C:\\p1.icc"}, {5, u"F0", u"C:\\p0.icc"}, {3, u"F0", u"C:\\p0.icc"}, {-1, u"", u""}};
    // With three favourites, slot 1 is read as it is, slots 3 and 5 lie beyond the count and fall
    // back to slot 0, and -1 empties both items.
    for (const auto& c : cases) {
        // Both items start with a text that no case expects, so a read that leaves an item
        // untouched fails instead of passing on the result of the case before.
        SetText(QDV_wdmFavoriteName, u"old");
        SetText(QDV_wdmFavoriteProfile, u"old");
        ExtReadCmmSlot(ctx_, c.n);
        EXPECT_EQ(Text(QDV_wdmFavoriteName), c.name) << c.n;
        EXPECT_EQ(Text(QDV_wdmFavoriteProfile), c.path) << c.n;
    }
    // Writing goes to an existing favourite only.
    SetText(QDV_wdmFavoriteName, u"New");
    ExtWriteCmmSlot(ctx_, 3);
    EXPECT_EQ(Favourite(3), u"<absent>");
    ExtWriteCmmSlot(ctx_, 2);
    EXPECT_EQ(Favourite(2), u"New");
}

TEST_F(CmmFavouritesTest, SelectorValuesNameFavouritesFrom200) {
    WriteFavourites(3, 16);
    const struct {
        int value, slot;
    } cases[] = {{199, -1}, {200, 0}, {202, 2}, {203, -1}, {0, -1}, {-5, -1}};
    // The slot is the value less 200, as long as it is below the count: with three favourites 202
    // gives 2, while 203 gives -1 like the values under 200.
    for (const auto& c : cases) EXPECT_EQ(ExtCmmSlotOfValue(ctx_, c.value), c.slot) << c.value;

    // The selector chooses what commands 114 and 118 read and write.
    StgSetItemValue(ctx_, QDV_qdmColorMatchingMode, 202);
    EXPECT_EQ(ExtCmmSelectedSlot(ctx_), 2);
    StgBroadcastCommand(ctx_, 114);
    EXPECT_EQ(Text(QDV_wdmFavoriteName), u"F2");
    // The new name has to be set after command 114, which fills the item from the INI and would
    // overwrite it.
    SetText(QDV_wdmFavoriteName, u"Renamed");
    StgBroadcastCommand(ctx_, 118);
    EXPECT_EQ(Favourite(2), u"Renamed");
    // Judgement 1291: the selected favourite is one of the built-in ones.
    EXPECT_EQ(ExtEvalModuleCondition(ctx_, 1291), 1);  // default 4
    // The built-in favourites are the slots below CmmDefault. Slot 2 is below the default of 4,
    // but with CmmDefault=2 only slots 0 and 1 are built in, so the same selection now gives 0.
    WriteFavourites(3, 16, 2);
    EXPECT_EQ(ExtEvalModuleCondition(ctx_, 1291), 0);
}

TEST_F(CmmFavouritesTest, ANewSettingsIniTakesOnlyTheCountersItsSourceHas) {
    const std::u16string source = u"C:\\_vdlx\\source.ini", destination = u"C:\\_vdlx\\dest.ini";
    // CmmMax and CmmDefault are copied from the source. The count becomes the source's CmmDefault,
    // here 3, unless keep is set and the destination already has a CmmCount, here 5. A source
    // without counters changes nothing, even with keep at 0.
    const struct {
        const char* name;
        std::string source;
        std::string destination;
        int keep;
        const char16_t* max;
        const char16_t* defaults;
        const char16_t* count;
    } cases[] = {
        {"keep with a count", "CmmMax=8\r\nCmmDefault=3\r\n", "CmmCount=5\r\n", 1, u"8", u"3", u"5"},
        {"keep without a count", "CmmMax=8\r\nCmmDefault=3\r\n", "", 1, u"8", u"3", u"3"},
        {"no keep", "CmmMax=8\r\nCmmDefault=3\r\n", "CmmCount=5\r\n", 0, u"8", u"3", u"3"},
        {"source without counters", "", "CmmCount=5\r\n", 0, u"<absent>", u"<absent>", u"5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(source, "[" + lang_ + "]\r\n" + c.source);
        WriteFile(destination, "[" + lang_ + "]\r\n" + c.destination);
        // The event carries bare pointers into the two path strings, which live until the end of
        // the test and so outlast the broadcast.
        ExtNewIniEvent event{source.c_str(), destination.c_str(), c.keep};
        StgBroadcastEvent(ctx_, EXT_EVENT_SETTINGS_INI_SEEDED, &event);
        EXPECT_EQ(Key(lang_, u"CmmMax", destination), c.max);
        EXPECT_EQ(Key(lang_, u"CmmDefault", destination), c.defaults);
        EXPECT_EQ(Key(lang_, u"CmmCount", destination), c.count);
    }
}

TEST_F(CmmFavouritesTest, SamplePicturesAndScrollBarsAreAnsweredForTheirControls) {
    ControlRecord control{};
    const struct {
        WORD control, option, item;
        uint64_t code;
        int32_t density;
    } densities[] = {
        {3039, 6990, 606, 1, 13},     {3039, 6990, 606, 0, 25},     {3039, 6982, 604, 2, 0},
        {3039, 7668, 605, 1, 13},     {3039, 6990, 606, 3, 0xffff}, {3039, 1234, 606, 1, 0xffff},
        {3038, 6990, 606, 1, 0xffff},
    };
    // Each option reads an item of its own: 6990 goes with 606, 6982 with 604 and 7668 with 605.
    // Code 0 gives 25, code 1 gives 13 and code 2 gives 0. Code 3, an unknown option or control
    // 3038 gets no answer.
    for (const auto& d : densities) {
        control.controlId = d.control;
        StgSetValueCode(ctx_, d.item, d.code);
        // The density starts at 0xffff, so finding that value afterwards means nobody filled it
        // in.
        ExtDensityEvent event{&control, d.option, 0xffff};
        StgBroadcastEvent(ctx_, EXT_EVENT_PICTURE_BRIGHTNESS, &event);
        EXPECT_EQ(event.density, d.density) << d.control << " " << d.option << " " << d.code;
    }
    // Event 58 stops at module 2 whatever the control.
    FeatureModule& later = ctx_->state->featureModules->records[9];
    FeatureEventHandler saved = later.event;
    later.event = [](SettingsContext*, int32_t event, void* param, void*) {
        if (event == 58) ++static_cast<ExtControlValue*>(param)->value;
        return 0;
    };
    for (auto [id, answer] : {std::pair<WORD, int64_t>{3035, 1}, {3032, 1}, {3038, 1}, {1, 7}}) {
        control.controlId = id;
        // The value starts at 7. The three known controls turn it into 1; control 1 leaves it at
        // 7, and not at 8, which shows that the counting handler was not reached.
        ExtControlValue event{&control, 7};
        StgBroadcastEvent(ctx_, EXT_EVENT_ASK_REVERSED, &event);
        EXPECT_EQ(event.value, answer) << id;
    }
    // The records belong to the context, so the module's own handler goes back for the events the
    // context still sends later.
    later.event = saved;
}

TEST_F(CmmFavouritesTest, TheDriverApiReadsTheCountAndAFavouritesName) {
    WriteFavourites(3, 16);
    // Operation 0 puts the count into the first entry. Operation 1 takes the slot from the first
    // entry and the address of the name buffer from the third on.
    DWORD record[6] = {};
    EXPECT_EQ(ExtModuleOperation(ctx_, 0, record), 1);
    EXPECT_EQ(record[0], 3u);
    WCHAR name[260] = u"x";
    LPWSTR pointer = name;
    record[0] = 9;  // beyond the count: the first favourite
    // A pointer may be wider than a DWORD and the record is aligned for DWORDs only, so the
    // address is copied bytewise; with 64 bits it fills entries 2 and 3.
    std::memcpy(&record[2], &pointer, sizeof pointer);
    EXPECT_EQ(ExtModuleOperation(ctx_, 1, record), 1);
    EXPECT_EQ(std::u16string(name), u"F0");
    record[0] = 2;
    ExtModuleOperation(ctx_, 1, record);
    EXPECT_EQ(std::u16string(name), u"F2");
    EXPECT_EQ(ExtModuleOperation(ctx_, -1, record), 0);
    EXPECT_EQ(ExtModuleOperation(ctx_, 7, record), 0);

    // Event 16 decorates strings 565-580 with a favourite's name.
    WCHAR text[260] = {};
    // String 565 belongs to favourite 0, so 566 gets the name of favourite 1.
    ExtStringEvent event{566, text};
    StgBroadcastEvent(ctx_, EXT_EVENT_DECORATE_STRING, &event);
    EXPECT_EQ(std::u16string(text), u"F1");
}

// Judgement 1293: the profile control exists; the interface module also wants the profile
// to be one of the driver's own printer profiles, told by its header.
TEST_F(CmmFavouritesTest, TheProfileJudgementOfTheInterfaceModuleReadsTheProfileHeader) {
    // An ICC profile header is 128 bytes long. The fields set here are the preferred CMM at 4, the
    // device class at 12, the colour space at 20, the file signature at 36 and the device
    // manufacturer at 48.
    std::string good(128, '\0');
    for (auto [offset, text] : {std::pair<size_t, const char*>{4, "QCMS"}, {12, "prtr"}, {20, "RGB "}, {36, "acsp"},
                                {48, "QUAR"}}) {
        good.replace(offset, 4, text);
    }
    // Works on a copy, so each file differs from the good one in a single field and a 0 can be
    // traced to that field.
    auto with = [&](size_t offset, const char* text) { return std::string(good).replace(offset, 4, text); };
    WriteFile(u"C:\\_vdlx\\good.icc", good);
    WriteFile(u"C:\\_vdlx\\monitor.icc", with(12, "mntr"));
    WriteFile(u"C:\\_vdlx\\cmyk.icc", with(20, "CMYK"));
    WriteFile(u"C:\\_vdlx\\other.icc", with(48, "ACME"));
    WriteFile(u"C:\\_vdlx\\cmm.icc", with(4, "lcms"));
    WriteFile(u"C:\\_vdlx\\unsigned.icc", with(36, "xxxx"));
    // The field at 48 needs bytes 48 to 51; a file of 51 bytes ends one byte too early.
    WriteFile(u"C:\\_vdlx\\short.icc", good.substr(0, 51));
    const struct {
        const char16_t* path;
        int ui;
    } cases[] = {
        {u"C:\\_vdlx\\good.icc", 1},     {u"C:\\_vdlx\\monitor.icc", 0}, {u"C:\\_vdlx\\cmyk.icc", 0},
        {u"C:\\_vdlx\\other.icc", 0},    {u"C:\\_vdlx\\cmm.icc", 0},     {u"C:\\_vdlx\\unsigned.icc", 0},
        {u"C:\\_vdlx\\short.icc", 0},    {u"C:\\_vdlx\\missing.icc", 0}, {u"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.path));
        SetText(QDV_wdmFavoriteProfile, c.path);
        CmnSetFlavourForTest(CMN_FLAVOUR_UI);
        EXPECT_EQ(ExtEvalModuleCondition(ctx_, 1293), c.ui);
        // In the settings flavour the control alone decides, so even a missing file or an empty
        // path gives 1.
        CmnSetFlavourForTest(CMN_FLAVOUR_SETTINGS);
        EXPECT_EQ(ExtEvalModuleCondition(ctx_, 1293), 1);
    }
    // A file the reader cannot share is not read.
    HANDLE locked = CreateFileW(u"C:\\_vdlx\\good.icc", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    SetText(QDV_wdmFavoriteProfile, u"C:\\_vdlx\\good.icc");
    CmnSetFlavourForTest(CMN_FLAVOUR_UI);
    EXPECT_EQ(ExtEvalModuleCondition(ctx_, 1293), 0);
    CloseHandle(locked);
    // The same path gives 1 as soon as the handle is closed, so the earlier failure was not
    // remembered.
    EXPECT_EQ(ExtEvalModuleCondition(ctx_, 1293), 1);
    CmnSetFlavourForTest(CMN_FLAVOUR_SETTINGS);

    // Without the profile control there is nothing to judge.
    Bind(4011, {{2823, QDV_wdmFavoriteName}});
    EXPECT_EQ(ExtEvalModuleCondition(ctx_, 1293), 0);
}

}  // namespace
