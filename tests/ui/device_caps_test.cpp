// Device capabilities of the demo printer as an application asks for them: every
// index with and without an output, the lists filled into buffers of exactly the
// size the first call asked for, and the answers that come from printer data and the
// printer's stored DEVMODE.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/ui/sheet_fixture.h"
#include "ui/engine/ui_caps.h"
#include "ui/setup/ui_build.h"

namespace {

constexpr BYTE kGuard = 0xCD;
constexpr DWORD kNone = 0xFFFFFFFFu;

class DeviceCapsTest : public uitest::SheetTest {
protected:
    void SetUp() override {
        SheetTest::SetUp();
        BYTE stored[STG_DEVMODE_SIZE] = {};
        ASSERT_EQ(UiGetStoredDevmode(printer_, stored), 0) << "the printer starts without a stored DEVMODE";
    }

    DWORD Caps(DWORD index, void* output = nullptr, DEVMODEW* devmode = nullptr) {
        return UiDeviceCapabilities(printer_, name_.data(), index, output, devmode);
    }
    void SetData(const std::u16string& name, std::vector<BYTE> bytes, DWORD type = REG_BINARY) {
        std::u16string value = name;
        ASSERT_EQ(SetPrinterDataW(printer_, value.data(), type, bytes.data(), DWORD(bytes.size())), DWORD(ERROR_SUCCESS));
    }
    void SetDword(const std::u16string& name, DWORD v) {
        SetData(name, {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}, REG_DWORD);
    }
    void SetDefaultLockByte(BYTE bits) { SetData(u"qdmLock000InfoBit", {bits}); }
    void SetColorLockByte(BYTE bits) { SetData(u"qdmLock001InfoBit", {bits}); }
    // The printer's defaults stored as its DEVMODE, with one byte of it changed.
    void StoreDevmodeWith(uint32_t offset, BYTE value, SHORT color = DMCOLOR_COLOR) {
        std::vector<BYTE> dm = DefaultDevmode();
        dm[offset] = value;
        Dm(dm)->dmColor = color;
        SetStoredDevmode(dm);
    }
    // The byte offset of a DEVMODE item as the context keeps it.
    uint32_t Offset(WORD id) {
        SettingsContext* ctx = Open(0, STG_MODE_UI);
        EXPECT_NE(ctx, nullptr);
        uint32_t at = ctx ? StgFindItem(ctx, id)->offset : 0;
        if (ctx) StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
        return at;
    }
    // A list filled into a buffer of exactly the size the size query asked for.
    std::vector<BYTE> Filled(DWORD index, size_t entryBytes, DWORD* count) {
        *count = Caps(index);
        if (*count == kNone) return {};
        std::vector<BYTE> buffer(*count * entryBytes + 1, kGuard);
        EXPECT_EQ(Caps(index, buffer.data()), *count) << index;
        EXPECT_EQ(buffer.back(), kGuard) << "written past the list of index " << index;
        buffer.pop_back();
        return buffer;
    }
    static std::vector<std::u16string> Names(const std::vector<BYTE>& bytes, size_t cch) {
        std::vector<std::u16string> names;
        const auto* at = reinterpret_cast<const char16_t*>(bytes.data());
        for (size_t i = 0; i + cch <= bytes.size() / 2; i += cch) {
            std::u16string slot(at + i, cch);
            names.push_back(slot.substr(0, slot.find(u'\0')));
        }
        return names;
    }
    template <class T>
    static std::vector<T> Values(const std::vector<BYTE>& bytes) {
        std::vector<T> values(bytes.size() / sizeof(T));
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
        return values;
    }
};

TEST_F(DeviceCapsTest, EveryIndexAnswersTheSameWithAndWithoutAnOutputAndWritesOnlyItsList) {
    // entry: the bytes of one entry of the list the index writes (0: nothing written);
    // check: the answer's form on the demo printer.
    struct Case {
        WORD index;
        size_t entry;
        std::function<void(DWORD answer, const std::vector<BYTE>& list)> check;
    };
    const std::vector<BYTE> defaults = DefaultDevmode();
    auto exactly = [](DWORD value) {
        return [value](DWORD answer, const std::vector<BYTE>&) { EXPECT_EQ(answer, value); };
    };
    const std::vector<Case> cases = {
        {DC_FIELDS, 0, exactly(reinterpret_cast<const DEVMODEW*>(defaults.data())->dmFields)},
        {DC_PAPERS, 2,
         [](DWORD n, const std::vector<BYTE>& list) {
             // The nine papers, the custom size and the ten user sizes.
             EXPECT_EQ(n, 20u);
             EXPECT_EQ(Values<WORD>(list),
                       (std::vector<WORD>{DMPAPER_A3, DMPAPER_A4, DMPAPER_A5, DMPAPER_B4, DMPAPER_B5, DMPAPER_LETTER,
                                          DMPAPER_LEGAL, DMPAPER_TABLOID, DMPAPER_STATEMENT, 256, 384, 385, 386, 387,
                                          388, 389, 390, 391, 392, 393}));
         }},
        {DC_PAPERSIZE, 8,
         [](DWORD n, const std::vector<BYTE>& list) {
             ASSERT_EQ(n, 20u);
             std::vector<LONG> sizes = Values<LONG>(list);
             EXPECT_EQ(sizes[0], 2970);  // A3
             EXPECT_EQ(sizes[1], 4200);
             EXPECT_EQ(sizes[2], 2100);  // A4
             EXPECT_EQ(sizes[3], 2970);
         }},
        {DC_MINEXTENT, 0,
         [](DWORD packed, const std::vector<BYTE>&) {
             EXPECT_GT(LOWORD(packed), 0);
             EXPECT_GT(HIWORD(packed), 0);
         }},
        {DC_MAXEXTENT, 0,
         [this](DWORD packed, const std::vector<BYTE>&) {
             const DWORD min = Caps(DC_MINEXTENT);
             EXPECT_GT(LOWORD(packed), LOWORD(min));
             EXPECT_GT(HIWORD(packed), HIWORD(min));
         }},
        // Automatic selection, tray 1, tray 2 and the bypass tray: the large-capacity
        // tray is not installed.
        {DC_BINS, 2,
         [](DWORD n, const std::vector<BYTE>& list) {
             EXPECT_EQ(n, 4u);
             EXPECT_EQ(Values<WORD>(list).front(), DMBIN_AUTO);
         }},
        {DC_DUPLEX, 0, exactly(kNone)},
        {DC_SIZE, 0, exactly(220)},
        {DC_EXTRA, 0, exactly(1016)},
        {DC_VERSION, 0, exactly(0x0401)},
        {DC_DRIVER, 0, exactly(0x0400)},
        {DC_BINNAMES, 48,
         [](DWORD n, const std::vector<BYTE>& list) {
             EXPECT_EQ(n, 4u);
             for (const std::u16string& name : Names(list, 24)) EXPECT_FALSE(name.empty());
         }},
        {DC_ENUMRESOLUTIONS, 8,
         [](DWORD n, const std::vector<BYTE>& list) {
             EXPECT_EQ(n, 3u);
             EXPECT_EQ(Values<LONG>(list), (std::vector<LONG>{300, 300, 600, 600, 1200, 1200}));
         }},
        {DC_FILEDEPENDENCIES, 0, exactly(0)},
        {DC_TRUETYPE, 0, exactly(DCTT_BITMAP)},
        {DC_PAPERNAMES, 128,
         [](DWORD n, const std::vector<BYTE>& list) {
             ASSERT_EQ(n, 20u);
             std::vector<std::u16string> names = Names(list, 64);
             EXPECT_EQ(names[1], u"A4");
             // The custom size by its own name with its dimensions (not the text of
             // the string that shares its paper id).
             EXPECT_TRUE(names[9].starts_with(u"Custom size(")) << std::string(names[9].begin(), names[9].end());
             for (const std::u16string& name : names) EXPECT_FALSE(name.empty());
         }},
        {DC_ORIENTATION, 0, exactly(90)},
        {DC_COPIES, 0, exactly(999)},
        {DC_BINADJUST, 0, exactly(kNone)},
        {DC_EMF_COMPLIANT, 0, exactly(kNone)},
        {DC_DATATYPE_PRODUCED, 0, exactly(kNone)},
        {DC_COLLATE, 0, exactly(1)},  // the hard disk sorts
        {DC_MANUFACTURER, 0, exactly(kNone)},
        {DC_MODEL, 0, exactly(kNone)},
        {DC_PERSONALITY, 64,
         [](DWORD n, const std::vector<BYTE>& list) {
             EXPECT_EQ(n, 1u);
             std::u16string expected(32, u'\0');
             expected.replace(0, 4, u"VDLX");
             EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(list.data()), 32), expected);
         }},
        {DC_PRINTRATE, 0, exactly(0)},
        {DC_PRINTRATEUNIT, 0, exactly(PRINTRATEUNIT_PPM)},
        {DC_PRINTERMEM, 0, exactly(kNone)},
        {DC_MEDIAREADY, 128, exactly(1)},  // the A4 the trays hold as the model loads them
        {DC_STAPLE, 0, exactly(1)},  // the finisher staples with the hard disk
        {DC_PRINTRATEPPM, 0, exactly(0)},
        {DC_COLORDEVICE, 0, exactly(kNone)},
        {DC_NUP, 4,
         [](DWORD n, const std::vector<BYTE>& list) {
             EXPECT_EQ(n, 5u);
             EXPECT_EQ(Values<DWORD>(list), (std::vector<DWORD>{1, 2, 4, 9, 16}));
         }},
    };
    ASSERT_EQ(cases.size(), 33u);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index);
        if (c.entry == 0) {
            std::vector<BYTE> untouched(64, kGuard);
            const DWORD answer = Caps(c.index);
            EXPECT_EQ(Caps(c.index, untouched.data()), answer);
            EXPECT_EQ(untouched, std::vector<BYTE>(64, kGuard));
            c.check(answer, {});
        } else {
            DWORD n = 0;
            std::vector<BYTE> list = Filled(c.index, c.entry, &n);
            c.check(n, list);
        }
    }
}

TEST_F(DeviceCapsTest, TheSpoolerAsksTheInstalledModule) {
    DWORD n = 0;
    const std::vector<WORD> papers = Values<WORD>(Filled(DC_PAPERS, 2, &n));
    ASSERT_NE(n, kNone);
    std::vector<WORD> out(n + 1, 0xCDCD);
    EXPECT_EQ(DeviceCapabilitiesW(name_.c_str(), nullptr, DC_PAPERS, nullptr, nullptr), int(n));
    EXPECT_EQ(DeviceCapabilitiesW(name_.c_str(), u"FILE:", DC_PAPERS, reinterpret_cast<LPWSTR>(out.data()), nullptr),
              int(n));
    EXPECT_EQ(out.back(), 0xCDCD);
    out.pop_back();
    EXPECT_EQ(out, papers);
    EXPECT_EQ(DeviceCapabilitiesW(name_.c_str(), nullptr, DC_COPIES, nullptr, nullptr), 999);
    EXPECT_EQ(DeviceCapabilitiesW(name_.c_str(), nullptr, DC_MEDIATYPENAMES, nullptr, nullptr), -1);
}

TEST_F(DeviceCapsTest, OnlyTheLowSixteenBitsOfTheIndexCount) {
    EXPECT_EQ(Caps(0x10001), Caps(DC_FIELDS));
    EXPECT_EQ(Caps(0x20000 | DC_COPIES), 999u);
    for (DWORD index : {0u, 34u, 35u, 0xFFFFu, 0x10000u}) EXPECT_EQ(Caps(index), kNone) << index;
}

TEST_F(DeviceCapsTest, TheCallersDevmodeIsMergedBeforeTheListsAreMade) {
    std::vector<BYTE> dm = DefaultDevmode();
    DWORD n = 0;
    const std::vector<BYTE> papers = Filled(DC_PAPERS, 2, &n);
    ASSERT_NE(n, kNone);
    std::vector<BYTE> out(n * 2, 0);
    EXPECT_EQ(Caps(DC_PAPERS, out.data(), Dm(dm)), n);
    EXPECT_EQ(out, papers);
    // A DEVMODE of another driver (no private part) is taken as far as it goes.
    Dm(dm)->dmDriverExtra = 0;
    EXPECT_EQ(Caps(DC_PAPERS, nullptr, Dm(dm)), n);
    EXPECT_EQ(Caps(DC_FIELDS, nullptr, Dm(dm)), Dm(dm)->dmFields);
}

TEST_F(DeviceCapsTest, CollateFollowsTheInstalledOptions) {
    SetDword(u"HDD", 1);  // a hard disk sorts
    EXPECT_EQ(Caps(DC_COLLATE), 1u);
    SetDword(u"HDD", 0);
    EXPECT_EQ(Caps(DC_COLLATE), 1u);  // the printer's context is still in the cache
    plattest::SetTickCount(100000 + 1000);
    EXPECT_EQ(Caps(DC_COLLATE), 0u);
}

TEST_F(DeviceCapsTest, DuplexFollowsTheDuplexOptionAndItsLock) {
    EXPECT_EQ(Caps(DC_DUPLEX), kNone);  // no printer data of the option
    SetDword(u"Duplex", 1);
    EXPECT_EQ(Caps(DC_DUPLEX), 1u);
    SetDword(u"Duplex", 0);
    EXPECT_EQ(Caps(DC_DUPLEX), 0u);
    SetDefaultLockByte(0x20);
    EXPECT_EQ(Caps(DC_DUPLEX), 1u);
    StgSetBuildFeatureForTest(STG_FEATURE_ADMIN_LOCKS, 0);
    EXPECT_EQ(Caps(DC_DUPLEX), 0u);
    StgSetBuildFeatureForTest(STG_FEATURE_ADMIN_LOCKS, -1);
}

TEST_F(DeviceCapsTest, MediaReadyListsEachLoadedPaperOnceInTrayOrder) {
    // Trays 1 and 3 hold A4, tray 2 Letter, tray 4 B5 but is not there.
    const struct {
        int tray;
        DWORD present;
        WORD paper;
    } trays[] = {{1, 1, DMPAPER_A4}, {2, 1, DMPAPER_LETTER}, {3, 1, DMPAPER_A4}, {4, 0, DMPAPER_B5}};
    for (const auto& t : trays) {
        const std::u16string n = testkit::Utf16(std::to_string(t.tray));
        SetDword(u"Tray" + n + u"Field", t.present);
        SetData(u"Tray" + n + u"Paper", {BYTE(t.paper), BYTE(t.paper >> 8)});
    }
    DWORD n = 0;
    std::vector<std::u16string> names = Names(Filled(DC_MEDIAREADY, 128, &n), 64);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A4", u"Letter"}));
}

TEST_F(DeviceCapsTest, ColourDeviceFollowsTheStoredDevmodeAndTheColourLock) {
    EXPECT_EQ(Caps(DC_COLORDEVICE), kNone);  // no stored DEVMODE
    const uint32_t machine = Offset(QDV_qdmMachineTypeColor);
    const struct {
        BYTE machineByte;
        SHORT color;
        BYTE lock;
        DWORD answer;
    } rows[] = {
        {0, DMCOLOR_COLOR, 0, 0},       {1, DMCOLOR_COLOR, 0, 1},      {1, DMCOLOR_MONOCHROME, 0, 1},
        {1, DMCOLOR_MONOCHROME, 1, 0},  {1, DMCOLOR_COLOR, 1, 1},      {0xFE, DMCOLOR_COLOR, 0, 0},
    };
    for (const auto& r : rows) {
        StoreDevmodeWith(machine, r.machineByte, r.color);
        SetColorLockByte(r.lock);
        EXPECT_EQ(Caps(DC_COLORDEVICE), r.answer)
            << "machine " << int(r.machineByte) << ", colour " << r.color << ", lock " << int(r.lock);
    }
}

TEST_F(DeviceCapsTest, LockedNupKindOffersOnlyTheStoredKindBesideOneUp) {
    // Bit 0x08 locks the N-up kind; 0x10 (every kind locked) lifts the restriction.
    SetDefaultLockByte(0x08);
    // Without a stored DEVMODE nothing can be offered, and both calls say so.
    std::vector<DWORD> out(5, kNone);
    EXPECT_EQ(Caps(DC_NUP), 0u);
    EXPECT_EQ(Caps(DC_NUP, out.data()), 0u);
    EXPECT_EQ(out, std::vector<DWORD>(5, kNone));

    const uint32_t kind = Offset(QDV_qdmNUPPOSTKind);
    const struct {
        BYTE lock;
        BYTE storedKind;
        std::vector<DWORD> values;
    } rows[] = {
        {0x08, 2, {1, 4}},  {0x08, 4, {1, 16}}, {0x08, 0, {1}},  {0x08, 9, {1}},
        {0x18, 2, {1, 2, 4, 9, 16}},  {0x00, 2, {1, 2, 4, 9, 16}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "lock " << int(r.lock) << ", stored kind " << int(r.storedKind));
        SetDefaultLockByte(r.lock);
        StoreDevmodeWith(kind, r.storedKind);
        DWORD n = 0;
        EXPECT_EQ(Values<DWORD>(Filled(DC_NUP, 4, &n)), r.values);
    }
    // Without the lock feature the kind lock does not count.
    SetDefaultLockByte(0x08);
    StgSetBuildFeatureForTest(STG_FEATURE_ADMIN_LOCKS, 0);
    EXPECT_EQ(Caps(DC_NUP), 5u);
    StgSetBuildFeatureForTest(STG_FEATURE_ADMIN_LOCKS, -1);
}

TEST_F(DeviceCapsTest, PrintRateComesFromTheModelIniSectionOfTheDriver) {
    WriteFile(DriverFolder() + u"Semvik.ini", "[Other]\nPPM=12\n[VDLX Demo Printer]\nPPM=35\n");
    EXPECT_EQ(Caps(DC_PRINTRATE), 35u);
    EXPECT_EQ(Caps(DC_PRINTRATEPPM), 35u);
    EXPECT_EQ(Caps(DC_PRINTRATEUNIT), DWORD(PRINTRATEUNIT_PPM));
}

TEST_F(DeviceCapsTest, TheStoredDevmodeIsCopiedNoFurtherThanItsOwnSize) {
    std::vector<BYTE> dm = DefaultDevmode();
    SetStoredDevmode(dm);
    std::vector<BYTE> copy(STG_DEVMODE_SIZE + 1, kGuard);
    std::memset(copy.data(), 0, STG_DEVMODE_SIZE);
    ASSERT_EQ(UiGetStoredDevmode(printer_, copy.data()), 1);
    EXPECT_EQ(std::vector<BYTE>(copy.begin(), copy.end() - 1), dm);
    EXPECT_EQ(copy.back(), kGuard);
    // A shorter DEVMODE (no private part) leaves the rest of the buffer zero.
    Dm(dm)->dmDriverExtra = 0;
    SetStoredDevmode(std::vector<BYTE>(dm.begin(), dm.begin() + 220));
    std::vector<BYTE> shorter(STG_DEVMODE_SIZE, 0);
    ASSERT_EQ(UiGetStoredDevmode(printer_, shorter.data()), 1);
    EXPECT_EQ(std::vector<BYTE>(shorter.begin() + 220, shorter.end()), std::vector<BYTE>(STG_DEVMODE_SIZE - 220, 0));
}

}  // namespace
