// Default settings of a new context, the printer's stored DEVMODE, the refresh pass
// that merges a caller's DEVMODE, the defaults image and the item fix-ups.
#include <cstring>
#include <string>
#include <vector>

#include "tests/common/settings/settings_fixture.h"

namespace {

using Bytes = std::vector<BYTE>;

// These tests cover where a context's settings come from: built-in defaults, the printer's stored
// DEVMODE, a caller's DEVMODE merged by the refresh, the model file and the user-code INI. Most
// take a byte copy of a context's DEVMODE, change some fields in it, and feed it back through the
// printer or the refresh. The result is read from the buffer or through item numbers. Where a test
// changes a source between opens, it flushes the context cache first, since a cached context would
// still show the old values.
class DefaultsTest : public settingstest::ContextTest {
protected:
    // Returns a copy, which stays valid after the context is released and can be edited without
    // touching the live settings.
    static Bytes DevmodeOf(SettingsContext* ctx) {
        return Bytes(ctx->buffer->bytes, ctx->buffer->bytes + STG_DEVMODE_SIZE);
    }
    // A view into the vector, so changes made through it land in the bytes that are passed on
    // later.
    static DEVMODEW* Public(Bytes& dm) { return reinterpret_cast<DEVMODEW*>(dm.data()); }
    // Writes the number low byte first, so 310 (0x136) becomes 36 01 00 00. Working by bytes needs
    // no alignment at that offset; Layout is the inverse.
    static void PutLayout(Bytes& dm, DWORD version) {
        for (int i = 0; i < 4; ++i) dm[DM_OFF_LAYOUT_VERSION + i] = BYTE(version >> (8 * i));
    }
    static DWORD Layout(const BYTE* dm) {
        DWORD v = 0;
        for (int i = 0; i < 4; ++i) v |= DWORD(dm[DM_OFF_LAYOUT_VERSION + i]) << (8 * i);
        return v;
    }
    // Takes its own copy so that the pointer in the printer info stays valid for the call. Level 2
    // makes this DEVMODE the printer's stored default.
    void Store(Bytes dm) {
        PRINTER_INFO_2W pi{};
        pi.pDevMode = reinterpret_cast<DEVMODEW*>(dm.data());
        ASSERT_TRUE(SetPrinterW(printer_, 2, reinterpret_cast<BYTE*>(&pi), 0));
    }
};

TEST_F(DefaultsTest, NewContextCarriesACompleteCurrentDevmode) {
    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx, nullptr);
    auto* dm = reinterpret_cast<DEVMODEW*>(ctx->buffer->bytes);
    EXPECT_EQ(dm->dmSpecVersion, 0x401);
    EXPECT_EQ(dm->dmSize, 220);
    // The 220 public bytes and these 1016 private ones make 1236 in all.
    EXPECT_EQ(dm->dmDriverExtra, 1016);
    EXPECT_NE(dm->dmDriverVersion, 0);
    EXPECT_TRUE(DmIsPrivateCurrent(ctx->buffer->bytes, 0));
    EXPECT_EQ(ctx->buffer->bytes[1219], 1);
    EXPECT_EQ(ctx->buffer->bytes[1221], 1);
    WCHAR text[64] = {};
    StgReadItemText(ctx, StgFindItem(ctx, 1249), text);
    EXPECT_EQ(std::u16string(text), u"7.60");
    StgReadItemText(ctx, StgFindItem(ctx, 10274), text);
    // The expected text depends on item 242: it begins with 8703 when that item is 0 and with 8702
    // otherwise.
    EXPECT_EQ(std::u16string(text), StgGetItemValue(ctx, 242, nullptr) == 0 ? u"8703870207d014" : u"8702870207d014");
}

TEST_F(DefaultsTest, StoredPrinterDevmodeIsTakenOnlyWhenExactlyCurrent) {
    SettingsContext* first = Open();
    ASSERT_NE(first, nullptr);
    Bytes current = DevmodeOf(first);
    StgReleaseSettingsContext(first, STG_RELEASE_DESTROY);
    // 7 marks the stored DEVMODE, as a context built from defaults has 1 copy.
    Public(current)->dmCopies = 7;
    Bytes foreign = current;
    // XOR with a nonzero value is sure to change the byte, whatever the model's number is.
    foreign[DM_OFF_MACHINE_ID] ^= 0x5a;
    Bytes otherDriver = current;
    Public(otherDriver)->dmDriverVersion ^= 0x100;
    const struct {
        const char* name;
        const Bytes* stored;
        int kind;
        int copies;
    } cases[] = {
        {"current, kind 0", &current, 0, 7}, {"current, kind 3", &current, 3, 7},
        {"other model, kind 0", &foreign, 0, 1}, {"other model, kind 3", &foreign, 3, 1},
        {"other driver version, kind 3", &otherDriver, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Store(*c.stored);
        // Makes the open below read the DEVMODE just stored instead of finding an earlier context.
        StgFlushContextCache(1);
        SettingsContext* ctx = Open(DWORD(c.kind));
        ASSERT_NE(ctx, nullptr);
        auto* dm = reinterpret_cast<DEVMODEW*>(ctx->buffer->bytes);
        EXPECT_EQ(dm->dmCopies, c.copies);
        // A rejected DEVMODE must still leave a complete current one, built from the defaults.
        EXPECT_TRUE(DmIsPrivateCurrent(ctx->buffer->bytes, 0));
        StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
    }
}

TEST_F(DefaultsTest, RefreshWithoutRunFlagsChangesNothing) {
    SettingsContext* ctx = Keep();
    Bytes before(ctx->buffer->bytes, ctx->buffer->bytes + STG_SETTINGS_BUFFER_SIZE);
    Bytes caller = DevmodeOf(ctx);
    // The caller's DEVMODE differs and claims its copies field, so any merge would show in the
    // buffer.
    Public(caller)->dmCopies = 9;
    Public(caller)->dmFields |= DM_COPIES;
    DWORD flags = ctx->state->refreshFlags;
    EXPECT_EQ(StgRefreshSettings(ctx, caller.data(), 0), 1);
    // Every bit except the run bits: the others only modify a run and start none. The call still
    // returns 1, and the state's flags are not updated.
    EXPECT_EQ(StgRefreshSettings(ctx, caller.data(), ~DWORD(STG_REFRESH_RUN)), 1);
    EXPECT_EQ(Bytes(ctx->buffer->bytes, ctx->buffer->bytes + STG_SETTINGS_BUFFER_SIZE), before);
    EXPECT_EQ(ctx->state->refreshFlags, flags);
}

TEST_F(DefaultsTest, RefreshMergesByPrivateLayoutVersion) {
    // 322 current, 310 converts, 422 newer and kept, 222 and another model foreign.
    const struct {
        const char* name;
        DWORD version;
        bool otherModel;
        bool privateTaken;
    } cases[] = {
        {"current", 0, false, true}, {"older minor", 310, false, true}, {"newer major", 422, false, true},
        {"older major", 222, false, false}, {"other model", 0, true, false},
    };
    // A version of 0 leaves the layout as it is. The public part is merged in all five cases, even
    // from another model, which is why dmCopies is 4 throughout. The private part is taken only
    // from the first three.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsContext* ctx = Open();
        ASSERT_NE(ctx, nullptr);
        const DWORD own = Layout(ctx->buffer->bytes);
        Bytes caller = DevmodeOf(ctx);
        if (c.version) PutLayout(caller, c.version);
        if (c.otherModel) caller[DM_OFF_MACHINE_ID] ^= 0x5a;
        Public(caller)->dmCopies = 4;
        // Copies is the only public field the caller claims to have set.
        Public(caller)->dmFields = DM_COPIES;
        // The context has 1 here. The caller's 9 survives only the conversion from 310; in the
        // other cases the byte ends as 1.
        caller[1219] = 9;  // a kept state byte
        caller[DM_OFF_JOB_BINDER + 1] = 0x77;  // comes with the caller's private part
        ASSERT_EQ(StgRefreshSettings(ctx, caller.data(), STG_REFRESH_ALL & ~STG_REFRESH_QUIET), 1);
        const BYTE* dm = ctx->buffer->bytes;
        EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(dm)->dmCopies, 4);
        const bool upgraded = c.version == 310;
        // A newer major is not converted down, so 422 stays in the buffer. Each other case ends
        // with the context's own layout number.
        EXPECT_EQ(Layout(dm), c.version == 422 ? 422u : own);
        EXPECT_EQ(dm[1219], upgraded ? 9 : 1);
        EXPECT_EQ(dm[DM_OFF_JOB_BINDER + 1] == 0x77, c.privateTaken);
        EXPECT_TRUE(DmIsPrivateSameModel(dm, 0));
        EXPECT_EQ(ctx->state->refreshFlags, STG_REFRESH_ALL & ~STG_REFRESH_QUIET);
        StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
    }
}

TEST_F(DefaultsTest, RefreshSetsWorkPromptUnlessQuiet) {
    SettingsContext* ctx = Keep();
    StgSetItemValue(ctx, 1010, 0);
    // No caller DEVMODE is given, so only the settings already in the context are worked on. Item
    // 1010 then follows the work-prompt flag: 1 with it, 0 without.
    ASSERT_EQ(StgRefreshSettings(ctx, nullptr, 8 | STG_REFRESH_WORK_PROMPT), 1);
    EXPECT_EQ(StgGetItemValue(ctx, 1010, nullptr), 1u);
    ASSERT_EQ(StgRefreshSettings(ctx, nullptr, 8), 1);
    EXPECT_EQ(StgGetItemValue(ctx, 1010, nullptr), 0u);
    // Starts at 1, because the unflagged refresh above would have reset it to 0. A quiet refresh
    // must leave it alone.
    StgSetItemValue(ctx, 1010, 1);
    ASSERT_EQ(StgRefreshSettings(ctx, nullptr, 8 | STG_REFRESH_QUIET), 1);
    EXPECT_EQ(StgGetItemValue(ctx, 1010, nullptr), 1u);
    EXPECT_EQ(StgGetItemValue(ctx, 193, nullptr), 1u);
}

TEST_F(DefaultsTest, DefaultsImageLeavesLiveSettingsAndCarriesNoSecrets) {
    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx->state->defaults, nullptr);
    const WORD secrets[] = {207, 208, 1113, 1114, 1115, 1116};
    for (WORD id : secrets) {
        ItemDescriptor* item = StgFindItem(ctx, id);
        ASSERT_NE(item, nullptr) << id;
        StgWriteItemText(ctx, item, u"s3cret");
    }
    // Puts the secret texts into the defaults image as well, so that the refresh really has
    // something to remove.
    std::memcpy(ctx->state->defaults, ctx->buffer, sizeof(SettingsBuffer));
    Bytes live(ctx->buffer->bytes, ctx->buffer->bytes + STG_SETTINGS_BUFFER_SIZE);
    ASSERT_EQ(StgRefreshDefaultsImage(ctx), 1);
    EXPECT_EQ(Bytes(ctx->buffer->bytes, ctx->buffer->bytes + STG_SETTINGS_BUFFER_SIZE), live);
    Bytes stored(STG_SETTINGS_BUFFER_SIZE);
    DWORD type = 0, needed = 0;
    // The refreshed image is also stored with the printer under this value name. It must be the
    // full buffer size and match the image in memory byte for byte.
    ASSERT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"LockDefaultData"), &type, stored.data(),
                              DWORD(stored.size()), &needed),
              DWORD(ERROR_SUCCESS));
    ASSERT_EQ(needed, DWORD(STG_SETTINGS_BUFFER_SIZE));
    EXPECT_EQ(stored, Bytes(ctx->state->defaults->bytes, ctx->state->defaults->bytes + STG_SETTINGS_BUFFER_SIZE));
    for (WORD id : secrets) {
        SCOPED_TRACE(id);
        const ItemDescriptor* item = StgFindItem(ctx, id);
        const BYTE* at = StgDefaultItemAddress(ctx, item);
        ASSERT_NE(at, nullptr);
        // The whole field must be zero and not just its first character, or the rest of the text
        // would remain behind the terminator.
        EXPECT_EQ(Bytes(at, at + STG_TYPE_LENGTH(item->typeWord)), Bytes(STG_TYPE_LENGTH(item->typeWord), 0));
    }
}

TEST_F(DefaultsTest, FinisherNoPunchAndOneStepFixUps) {
    SettingsContext* ctx = Keep();
    const struct {
        uint64_t language;
        int code;
        uint64_t fin, noPunch;
    } cases[] = {{1, 0, 0, 1}, {1, 5, 0, 0}, {0, 0, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        StgSetItemValue(ctx, 169, c.language);
        StgSetItemValue(ctx, 10058, 1);
        StgSetItemValue(ctx, 10077, 0);
        StgFixFinisherNoPunch(c.code, ctx);
        EXPECT_EQ(StgGetItemValue(ctx, 10058, nullptr), c.fin);
        EXPECT_EQ(StgGetItemValue(ctx, 10077, nullptr), c.noPunch);
    }
    int flag = 0;
    StgSetItemValue(ctx, 10110, 0);
    // Source 10024 leaves the flag alone. Source 10023 with the same second argument sets both the
    // flag and item 10110.
    StgMapOneStepSource(10024, 101, &flag, ctx);
    EXPECT_EQ(flag, 0);
    StgMapOneStepSource(10023, 101, &flag, ctx);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(StgGetItemValue(ctx, 10110, nullptr), 1u);
}

TEST_F(DefaultsTest, OutputPaperSameAsSourceResetsTheZoom) {
    SettingsContext* ctx = Keep();
    StgSetItemValue(ctx, 46, 1024);
    StgSetItemValue(ctx, 55, 0);
    StgSetValueCode(ctx, 89, 55);
    StgSetValueCode(ctx, 90, 55);
    // Both codes start at 55, so the reset to 100 by kind 1 can be told apart from kind 2 doing
    // nothing.
    StgUpdatePaperDependents(ctx, 2);  // another kind changes nothing
    EXPECT_EQ(StgGetValueCode(ctx, 89, nullptr), 55u);
    StgUpdatePaperDependents(ctx, 1);
    EXPECT_EQ(StgGetValueCode(ctx, 89, nullptr), 100u);
    EXPECT_EQ(StgGetValueCode(ctx, 90, nullptr), 100u);
}

// The model's preset options 119-134 are the presets 0-15 and 118 is none (stored 255);
// a model without a preset setting leaves none of them, and no preset outside them.
TEST_F(DefaultsTest, PresetNumberFromTheModelDefault) {
    // The second number of NumericValue is the model's default option. 119 is taken off it, so 124
    // gives 5 and 134 gives 15, while 118 becomes 255.
    const struct {
        const char* model;
        uint64_t stored;
    } cases[] = {
        {"*OpenUI *QDV_qdmPresetNo: Numeric\n*NumericValue: \"3 124 0 200 1 1\"\n*CloseUI\n", 5},
        {"*OpenUI *QDV_qdmPresetNo: Numeric\n*NumericValue: \"3 134 0 200 1 1\"\n*CloseUI\n", 15},
        {"*OpenUI *QDV_qdmPresetNo: Numeric\n*NumericValue: \"3 118 0 200 1 1\"\n*CloseUI\n", 255},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        WriteFile(DriverFolder() + u"VDLXDEMO.VDM", std::string("*FileVersion: 7.60\n") + c.model);
        // The model file has just been rewritten, so both the parsed model and any cached context
        // have to go before the open can see the new text.
        MdlFreeModelCache();
        StgFlushContextCache(1);
        SettingsContext* ctx = Open();
        ASSERT_NE(ctx, nullptr);
        // Only the low byte is compared, as that is where 255 stands for no preset.
        EXPECT_EQ(StgGetItemValue(ctx, 37, nullptr) & 0xff, c.stored);
        StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
    }
}

// The user-code defaults of the settings INI "Vinsk.ini": the printer's own code, else the
// last code used on this machine, else none; the file and the printer's section are
// written when missing.
TEST_F(DefaultsTest, UserCodeDefaultsFromTheSettingsIni) {
    SettingsContext* ctx = Keep();
    WCHAR path[MAX_PATH] = {};
    ASSERT_NE(CmnBuildSettingsPath(path, MAX_PATH, u"Vinsk.ini", ctx), nullptr);
    std::u16string folder = path;
    // The folder must exist for the INI to be created, so the path is cut at its last backslash.
    MakeDirs(folder.substr(0, folder.rfind(u'\\')));
    auto read = [&path](const char16_t* section, const char16_t* key) {
        WCHAR text[64] = {};
        // The fallback "(none)" tells a missing key from one that is present but empty.
        GetPrivateProfileStringW(section, key, u"(none)", text, 64, path);
        return std::u16string(text);
    };
    // A null text deletes the key, which is how the test takes the printer's code away again.
    auto write = [&path](const char16_t* section, const char16_t* key, const char16_t* text) {
        ASSERT_TRUE(WritePrivateProfileStringW(section, key, text, path));
    };
    auto code = [ctx](WORD id) {
        WCHAR text[64] = {};
        StgReadItemText(ctx, StgFindItem(ctx, id), text);
        return std::u16string(text);
    };

    // No file: it is made with empty values.
    StgSetItemValue(ctx, 10002, 3);
    // The leftover 3 in item 10002 must be replaced by 0, and the missing entries are written as
    // the defaults they stand for.
    ASSERT_EQ(StgLoadUserCodeDefaults(ctx), 1);
    EXPECT_EQ(StgGetItemValue(ctx, 10002, nullptr), 0u);
    EXPECT_EQ(code(10003), u"");
    EXPECT_EQ(read(u"P1", u"UserCode"), u"0");
    EXPECT_EQ(read(u"P1", u"UserCodeString"), u"");
    EXPECT_EQ(read(u"QUARN UserCode", u"MRUUserCode"), u"");

    // No code of the printer: the last code used, written into the printer's section.
    write(u"P1", u"UserCode", nullptr);
    // The UserCode key was just deleted, so the printer counts as having no code even though its
    // UserCodeString is still there and empty. The load then takes 0815 and writes it into the
    // printer's section with mode 0.
    write(u"QUARN UserCode", u"MRUUserCode", u"0815");
    ASSERT_EQ(StgLoadUserCodeDefaults(ctx), 1);
    EXPECT_EQ(StgGetItemValue(ctx, 10002, nullptr), 0u);
    EXPECT_EQ(code(10003), u"0815");
    // The code goes into two items, which must agree after each load.
    EXPECT_EQ(code(10273), u"0815");
    EXPECT_EQ(read(u"P1", u"UserCode"), u"0");
    EXPECT_EQ(read(u"P1", u"UserCodeString"), u"0815");

    // The printer's own code, its mode and whether it is fixed.
    write(u"P1", u"UserCode", u"2");
    write(u"P1", u"UserCodeString", u"4711");
    write(u"P1", u"UserCodeFIX", u"1");
    ASSERT_EQ(StgLoadUserCodeDefaults(ctx), 1);
    EXPECT_EQ(StgGetItemValue(ctx, 10002, nullptr), 2u);
    EXPECT_EQ(code(10003), u"4711");
    EXPECT_EQ(code(10273), u"4711");
    // This byte holds the printer's UserCodeFIX value.
    EXPECT_EQ(ctx->buffer->bytes[1228], 1);
    // Using the printer's own code must not alter the last code used on the machine.
    EXPECT_EQ(read(u"QUARN UserCode", u"MRUUserCode"), u"0815");

    // No memory for the buffers: nothing changes.
    write(u"P1", u"UserCodeString", u"9999");
    // The very first allocation fails, so the load gives up with 0 before it changes an item, and
    // the code stays 4711 although the INI now says 9999.
    plattest::FailAllocationAfter(1);
    EXPECT_EQ(StgLoadUserCodeDefaults(ctx), 0);
    plattest::FailAllocationAfter(0);
    EXPECT_EQ(code(10003), u"4711");
}

}  // namespace

