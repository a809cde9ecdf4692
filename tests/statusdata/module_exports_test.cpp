// The library's own exports: its export table, version, profile, language,
// bitmaps and the disposal of drawing lists.
#include <elf.h>

#include <cstring>
#include <set>

#include "tests/statusdata/nol_module.h"

namespace {

// The names a shared object exports (defined global symbols of .dynsym).
std::set<std::string> DynamicExports(const std::string& image) {
    std::set<std::string> names;
    auto at = [&](uint64_t off, uint64_t len) { return off <= image.size() && len <= image.size() - off; };
    if (!at(0, sizeof(Elf64_Ehdr))) return names;
    Elf64_Ehdr eh;
    std::memcpy(&eh, image.data(), sizeof eh);
    if (!at(eh.e_shoff, uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr))) return names;
    std::vector<Elf64_Shdr> sh(eh.e_shnum);
    std::memcpy(sh.data(), image.data() + eh.e_shoff, sh.size() * sizeof(Elf64_Shdr));
    for (const Elf64_Shdr& s : sh) {
        if (s.sh_type != SHT_DYNSYM || s.sh_link >= sh.size()) continue;
        const Elf64_Shdr& str = sh[s.sh_link];
        if (!at(s.sh_offset, s.sh_size) || !at(str.sh_offset, str.sh_size)) continue;
        for (uint64_t i = 1; i < s.sh_size / sizeof(Elf64_Sym); ++i) {
            Elf64_Sym sym;
            std::memcpy(&sym, image.data() + s.sh_offset + i * sizeof sym, sizeof sym);
            if (sym.st_shndx == SHN_UNDEF || ELF64_ST_BIND(sym.st_info) == STB_LOCAL || sym.st_name >= str.sh_size)
                continue;
            names.insert(std::string(image.c_str() + str.sh_offset + sym.st_name));
        }
    }
    return names;
}

class ModuleExportsTest : public noltest::NolModuleTest {};

TEST_F(ModuleExportsTest, ExportsExactlyTheThirteenWithTheirOrdinals) {
    std::set<std::string> expected;
    for (const auto& e : noltest::kExports) {
        expected.insert(e.name);
        FARPROC byName = GetProcAddress(module_, e.name);
        EXPECT_NE(byName, nullptr) << e.name;
        EXPECT_EQ(GetProcAddress(module_, MAKEINTRESOURCEA(e.ordinal)), byName) << e.name;
    }
    EXPECT_EQ(DynamicExports(ReadFile(noltest::kModulePath)), expected);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module_, MAKEINTRESOURCEA(1)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
}

TEST_F(ModuleExportsTest, DllVersionComesFromTheVersionResource) {
    DllVersionRecord rec;
    std::memset(&rec, 0xAB, sizeof rec);
    rec.size = 32;
    SetLastError(5);
    ASSERT_TRUE(nol_.GetDllVersion(&rec));
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(rec.size, 32u);
    EXPECT_EQ(rec.fileVersion, 0x01010600u);  // 1.1.6.0
    EXPECT_EQ(rec.queryInterface, 0x02000000u);
    EXPECT_EQ(rec.statusInterface, 0x03000000u);
    const BYTE zero[16] = {};
    EXPECT_TRUE(testkit::BytesEqual(rec.reserved, zero, 16));

    // A larger record: only the first 32 bytes are the library's.
    BYTE big[40];
    std::memset(big, 0xCD, sizeof big);
    DWORD size = sizeof big;
    std::memcpy(big, &size, 4);
    ASSERT_TRUE(nol_.GetDllVersion(reinterpret_cast<DllVersionRecord*>(big)));
    EXPECT_EQ(big[32], 0xCD);
    EXPECT_EQ(big[39], 0xCD);
}

TEST_F(ModuleExportsTest, DllVersionRefusesShortRecordsAndReportsUnreadableVersions) {
    DllVersionRecord rec;
    std::memset(&rec, 0xAB, sizeof rec);
    rec.size = 31;
    EXPECT_FALSE(nol_.GetDllVersion(&rec));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(rec.fileVersion, 0xABABABABu);  // nothing written
    EXPECT_FALSE(nol_.GetDllVersion(nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    long live = plattest::LiveHeapBlocks();
    rec.size = 32;
    plattest::FailAllocationAfter(1);  // the version block
    EXPECT_FALSE(nol_.GetDllVersion(&rec));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(plattest::LiveHeapBlocks(), live);

    // The module file is gone: its version cannot be read, which is no version 0.
    ASSERT_EQ(std::remove(Host(noltest::kModulePath).c_str()), 0);
    EXPECT_FALSE(nol_.GetDllVersion(&rec));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(rec.fileVersion, 0u);
    EXPECT_EQ(plattest::LiveHeapBlocks(), live);
}

TEST_F(ModuleExportsTest, PeripheralProfileFollowsTheFunctionType) {
    struct Case {
        DWORD type;
        DWORD size;
        BOOL result;
        DWORD error;
        DWORD sizeAfter;
        DWORD caps, printer;  // when filled
    } cases[] = {
        {1, 19, FALSE, ERROR_INSUFFICIENT_BUFFER, 20, 0, 0},
        {1, 0, FALSE, ERROR_INSUFFICIENT_BUFFER, 20, 0, 0},
        {1, 20, TRUE, 0, 20, 3, 2},
        {0x00050001, 20, TRUE, 0, 20, 3, 2},  // only the low half selects the function
        {0x80000001, 64, TRUE, 0, 20, 3, 2},
        {2, 20, TRUE, 0, 20, 3, 0},
        {4, 20, TRUE, 0, 20, 3, 0},
        {8, 20, TRUE, 0, 20, 3, 0},
        {0x8000, 20, TRUE, 0, 20, 64, 0},
        {3, 20, FALSE, ERROR_INVALID_PARAMETER, 20, 0, 0},
        {0, 20, FALSE, ERROR_INVALID_PARAMETER, 20, 0, 0},
        {0x10000, 20, FALSE, ERROR_INVALID_PARAMETER, 20, 0, 0},
    };
    for (const Case& c : cases) {
        PeripheralProfile p;
        std::memset(&p, 0xEE, sizeof p);
        DWORD size = c.size;
        SetLastError(77);
        EXPECT_EQ(nol_.GetPeripheralProfile(c.type, &p, &size), c.result) << std::hex << c.type << " " << c.size;
        EXPECT_EQ(GetLastError(), c.error) << std::hex << c.type;
        EXPECT_EQ(size, c.sizeAfter);
        EXPECT_EQ(p.reserved, 0xEEEEEEEEu);  // never written
        if (!c.result) {
            EXPECT_EQ(p.profileVersion, 0xEEEEEEEEu);
            continue;
        }
        EXPECT_EQ(p.profileVersion, 0x00020000u);
        EXPECT_EQ(p.profileCount, 1u);
        EXPECT_EQ(p.functionCaps, c.caps);
        EXPECT_EQ(p.printerCaps, c.printer);
    }
    DWORD size = 20;
    EXPECT_FALSE(nol_.GetPeripheralProfile(1, nullptr, &size));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    PeripheralProfile p;
    EXPECT_FALSE(nol_.GetPeripheralProfile(1, &p, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(ModuleExportsTest, LocaleTakesTheFifteenCodesInAnyCase) {
    struct Case {
        const char* code;
        BOOL result;
        DWORD error;
    } cases[] = {
        {"EN", TRUE, 0},
        {"en", TRUE, 0},
        {"jP", TRUE, 0},
        {"de", TRUE, 0},
        {"EN-US", FALSE, NOL_ERROR_LANGUAGE},
        {"", FALSE, NOL_ERROR_LANGUAGE},
        {"JA", FALSE, NOL_ERROR_LANGUAGE},
        {"E", FALSE, NOL_ERROR_LANGUAGE},
        {"ENGLISHXXXX", FALSE, NOL_ERROR_LANGUAGE},  // cut to 9 characters, still no code
        {nullptr, FALSE, ERROR_INVALID_PARAMETER},
    };
    for (const char* code : {"EN", "DE", "FR", "IT", "ES", "NL", "SV", "DA", "NO", "CS", "HU", "PT", "PL", "FI", "JP"}) {
        EXPECT_TRUE(nol_.SetLocale(code)) << code;
        EXPECT_EQ(GetLastError(), 0u);
    }
    for (const Case& c : cases) {
        SetLastError(77);
        EXPECT_EQ(nol_.SetLocale(c.code), c.result) << (c.code ? c.code : "null");
        EXPECT_EQ(GetLastError(), c.error) << (c.code ? c.code : "null");
    }
}

TEST_F(ModuleExportsTest, BitmapsComeFromTheLibrarysOwnPictures) {
    Profile().lcid = 0x0409;  // the pictures are stored only in Japanese
    struct Case {
        const char* name;
        LONG width, height;
    } cases[] = {{"BM_BASE", 320, 200}, {"BM_BASE_B", 320, 200}, {"bm_exter", 320, 200}, {"BM_POINT_1", 32, 29}};
    for (const Case& c : cases) {
        SetLastError(77);
        HBITMAP bm = nol_.LoadBitmap(c.name);
        ASSERT_NE(bm, nullptr) << c.name;
        EXPECT_EQ(GetLastError(), 0u);
        BITMAP info;
        ASSERT_EQ(GetObjectA(bm, sizeof info, &info), int(sizeof info));
        EXPECT_EQ(info.bmWidth, c.width);
        EXPECT_EQ(info.bmHeight, c.height);
        EXPECT_TRUE(DeleteObject(bm));
    }
    // A picture paints inside its mask's hole and nowhere else.
    HBITMAP paint = nol_.LoadBitmap("BM_BASE");
    HBITMAP mask = nol_.LoadBitmap("BM_BASE_B");
    std::vector<uint32_t> p(320 * 200), m(320 * 200);
    ASSERT_EQ(GetBitmapBits(paint, LONG(p.size() * 4), p.data()), LONG(p.size() * 4));
    ASSERT_EQ(GetBitmapBits(mask, LONG(m.size() * 4), m.data()), LONG(m.size() * 4));
    for (size_t i = 0; i < p.size(); ++i) {
        ASSERT_TRUE(m[i] == 0xFFFFFF || m[i] == 0) << i;
        ASSERT_EQ(p[i] == 0, m[i] == 0xFFFFFF) << i;
    }
    DeleteObject(paint);
    DeleteObject(mask);
}

TEST_F(ModuleExportsTest, UnknownOrMissingBitmapNames) {
    SetLastError(0);
    EXPECT_EQ(nol_.LoadBitmap("BM_NO_SUCH"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));  // left as the loader set it
    EXPECT_EQ(nol_.LoadBitmap(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(ModuleExportsTest, DisposeFreesOnlyMarkedDrawingLists) {
    long live = plattest::LiveHeapBlocks();
    auto* info = static_cast<BitmapInfo*>(GlobalAlloc(GPTR, sizeof(BitmapInfo)));
    info->marker = 199;
    info->records = static_cast<LayerRecord*>(GlobalAlloc(GPTR, 2 * sizeof(LayerRecord)));
    info->count = 2;
    info->recordSize = sizeof(LayerRecord);
    EXPECT_FALSE(nol_.DisposeBitmapInfo(info));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(plattest::LiveHeapBlocks(), live + 2);  // nothing freed
    info->marker = 200;
    SetLastError(77);
    EXPECT_TRUE(nol_.DisposeBitmapInfo(info));
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(plattest::LiveHeapBlocks(), live);

    auto* empty = static_cast<BitmapInfo*>(GlobalAlloc(GPTR, sizeof(BitmapInfo)));
    empty->marker = 200;
    EXPECT_TRUE(nol_.DisposeBitmapInfo(empty));
    EXPECT_EQ(plattest::LiveHeapBlocks(), live);
    EXPECT_FALSE(nol_.DisposeBitmapInfo(nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace
