// The module's model image cache by description path: the list and its keys, the
// cache file beside the description, its validity rules and its replacement.
#include <algorithm>
#include <filesystem>
#include <functional>

#include "tests/common/modeldata/mdl_image_dump.h"
#include "tests/common/modeldata/mdl_test_util.h"

namespace {

constexpr char16_t kModel[] = u"C:\\drv\\SAMPLE01.MDL";
constexpr char16_t kCache[] = u"C:\\drv\\SAMPLE01.BCS";
constexpr char16_t kExpected[] = u"7.60";

std::string Sample() { return mdltest::Fixture("sample.mdl"); }

std::string WithVersion(const std::string& text, const std::string& version) {
    std::string out = text;
    size_t at = out.find("*FileVersion: 7.60");
    out.replace(at, 18, version.empty() ? "*% no version" : "*FileVersion: " + version);
    return out;
}

// The unrelocated image of a text, as the writer makes it.
std::string StoredBytes(const std::string& text) {
    DWORD size = 0;
    BYTE* image = MdlMakeImage(mdltest::CompileBytes(text), &size);
    std::string bytes(reinterpret_cast<const char*>(image), size);
    GlobalFree(image);
    return bytes;
}

std::string ExpectedDump(const std::string& text) {
    ModelCompileUnit* unit = mdltest::CompileBytes(text);
    std::string dump = mdltest::DumpUnit(unit);
    MdlFreeCompileUnit(unit);
    return dump;
}

class ModelCacheTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        MdlFreeModelCache();
        MdlGetCacheCounters(&start_);
    }
    void TearDown() override {
        MdlFreeModelCache();
        RootTest::TearDown();
    }

    // What the cache did since the test began (or since the last Reset).
    MdlCacheCounters Done() const {
        MdlCacheCounters now;
        MdlGetCacheCounters(&now);
        return {now.compiles - start_.compiles, now.fileLoads - start_.fileLoads,
                now.fileRefusals - start_.fileRefusals, now.fileWrites - start_.fileWrites};
    }
    // A new process's view: an empty list, counting from here.
    void Reset() {
        MdlFreeModelCache();
        MdlGetCacheCounters(&start_);
    }
    CompiledModel* Fetch(const std::u16string& path = kModel, LPCWSTR expected = kExpected) {
        return MdlFetchModelImage(path.c_str(), expected);
    }
    ULONGLONG WriteTime(const std::u16string& path) {
        WIN32_FILE_ATTRIBUTE_DATA d{};
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d)) return 0;
        return (ULONGLONG(d.ftLastWriteTime.dwHighDateTime) << 32) | d.ftLastWriteTime.dwLowDateTime;
    }
    // Names in the description's folder.
    std::vector<std::string> Folder() {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(std::filesystem::path(Host(kModel)).parent_path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    MdlCacheCounters start_{};
};

TEST(CacheFileNameTest, TheExtensionOfTheFileNameIsReplaced) {
    struct {
        const char16_t* model;
        const char16_t* cache;
    } cases[] = {
        {u"C:\\a\\b.mdl", u"C:\\a\\b.BCS"},
        {u"C:\\a\\noext", u"C:\\a\\noext.BCS"},
        {u"C:\\dir.old\\MODEL", u"C:\\dir.old\\MODEL.BCS"},  // never a file beside the folder
        {u"C:\\a\\b.c.vdm", u"C:\\a\\b.c.BCS"},
    };
    for (auto& c : cases) {
        WCHAR name[MDL_CACHE_NAME_CCH] = u"junk";
        EXPECT_TRUE(MdlMakeCacheFileName(name, c.model));
        EXPECT_EQ(std::u16string(name), c.cache);
    }
    std::u16string longPath = u"C:\\" + std::u16string(259, u'a') + u".m";
    WCHAR name[MDL_CACHE_NAME_CCH] = u"junk";
    EXPECT_FALSE(MdlMakeCacheFileName(name, longPath.c_str()));
    EXPECT_EQ(name[0], 0);
}

TEST_F(ModelCacheTest, TheFirstFetchCompilesAndWritesTheCacheAndTheNextUsesTheList) {
    WriteFile(kModel, Sample());
    CompiledModel* first = Fetch();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(mdltest::DumpImage(first), ExpectedDump(Sample()));
    EXPECT_EQ(Done().compiles, 1u);
    EXPECT_EQ(Done().fileWrites, 1u);
    // The cache file is the stored image byte for byte, and nothing else was left.
    EXPECT_EQ(ReadFile(kCache), StoredBytes(Sample()));
    EXPECT_EQ(Folder(), (std::vector<std::string>{"SAMPLE01.BCS", "SAMPLE01.MDL"}));
    EXPECT_GE(WriteTime(kCache), WriteTime(kModel));

    EXPECT_EQ(Fetch(), first);
    EXPECT_EQ(Done().compiles, 1u);
    EXPECT_EQ(Done().fileLoads, 0u);
    EXPECT_EQ(mdltest::DumpImage(first), ExpectedDump(Sample()));
}

TEST_F(ModelCacheTest, ACacheFileAsOldAsItsDescriptionIsLoadedWithoutCompiling) {
    WriteFile(kModel, Sample());
    ASSERT_NE(Fetch(), nullptr);
    ASSERT_TRUE(plattest::SetFileWriteTime(kModel, 133000000000000000ull));
    ASSERT_TRUE(plattest::SetFileWriteTime(kCache, 133000000000000000ull));
    Reset();
    CompiledModel* loaded = Fetch();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Done().compiles, 0u);
    EXPECT_EQ(Done().fileLoads, 1u);
    EXPECT_EQ(mdltest::DumpImage(loaded), ExpectedDump(Sample()));
    EXPECT_EQ(MdlImageHeader(loaded)->totalSize, StoredBytes(Sample()).size());
}

TEST_F(ModelCacheTest, ADescriptionNewerThanItsCacheIsCompiledAndTheCacheRewritten) {
    WriteFile(kModel, Sample());
    ASSERT_NE(Fetch(), nullptr);
    ASSERT_TRUE(plattest::SetFileWriteTime(kCache, 133000000000000000ull));
    ASSERT_TRUE(plattest::SetFileWriteTime(kModel, 133000000000000001ull));
    Reset();
    ASSERT_NE(Fetch(), nullptr);
    EXPECT_EQ(Done().compiles, 1u);
    EXPECT_EQ(Done().fileLoads, 0u);
    EXPECT_EQ(Done().fileWrites, 1u);
    EXPECT_GT(WriteTime(kCache), 133000000000000001ull);
}

TEST_F(ModelCacheTest, ACacheFileThatCannotBeReplacedStaysWholeAndNothingIsLeftBeside) {
    WriteFile(kModel, Sample());
    ASSERT_NE(Fetch(), nullptr);
    std::string old = ReadFile(kCache);
    // Another reader holds the old file open, so it cannot be replaced now.
    ASSERT_TRUE(plattest::SetFileWriteTime(kCache, 133000000000000000ull));
    ASSERT_TRUE(plattest::SetFileWriteTime(kModel, 133000000000000001ull));
    HANDLE reader = CreateFileW(kCache, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    Reset();
    EXPECT_NE(Fetch(), nullptr);
    EXPECT_EQ(Done().compiles, 1u);
    EXPECT_EQ(Done().fileWrites, 0u);
    CloseHandle(reader);
    EXPECT_EQ(ReadFile(kCache), old);
    EXPECT_EQ(Folder(), (std::vector<std::string>{"SAMPLE01.BCS", "SAMPLE01.MDL"}));
}

TEST_F(ModelCacheTest, OnlyTheExpectedVersionIsCachedAndAnyOtherCacheIsDeleted) {
    struct {
        const char* description;  // version of the description; "" none
        const char* cache;        // version of the image in the cache file
        bool cacheLoaded;
        bool cacheWritten;
    } cases[] = {
        {"7.60", "7.60", true, false},
        {"7.60", "7.6", false, true},   // another version in the file: replaced
        {"7.61", "7.61", false, false},  // not the driver's version: deleted, not written
        {"", "", false, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.description) + " / " + c.cache);
        WriteFile(kModel, WithVersion(Sample(), c.description));
        WriteFile(kCache, StoredBytes(WithVersion(Sample(), c.cache)));
        ASSERT_TRUE(plattest::SetFileWriteTime(kModel, 133000000000000000ull));
        ASSERT_TRUE(plattest::SetFileWriteTime(kCache, 133000000000000000ull));
        Reset();
        CompiledModel* image = Fetch();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(mdltest::DumpImage(image), ExpectedDump(WithVersion(Sample(), c.description)));
        EXPECT_EQ(Done().fileLoads, c.cacheLoaded ? 1u : 0u);
        EXPECT_EQ(Done().compiles, c.cacheLoaded ? 0u : 1u);
        EXPECT_EQ(Done().fileWrites, c.cacheWritten ? 1u : 0u);
        EXPECT_EQ(Exists(kCache), c.cacheLoaded || c.cacheWritten);
        // Entered in the list all the same.
        EXPECT_EQ(Fetch(), image);
    }
    // Without a cache file, a description of another version is compiled and not cached.
    WriteFile(kModel, WithVersion(Sample(), "7.61"));
    DeleteFileW(kCache);
    Reset();
    ASSERT_NE(Fetch(), nullptr);
    EXPECT_EQ(Done().compiles, 1u);
    EXPECT_FALSE(Exists(kCache));
}

TEST_F(ModelCacheTest, FaultyCacheFilesAreRefusedWithoutACrashAndReplaced) {
    std::string good = StoredBytes(Sample());
    auto put64 = [](std::string& bytes, size_t at, ULONGLONG v) { std::memcpy(&bytes[at], &v, 8); };
    auto first = [&](const std::string& bytes) {
        ULONGLONG v;
        std::memcpy(&v, &bytes[40], 8);
        return size_t(v);
    };
    struct Case {
        const char* fault;
        bool refused;  // read and refused (else not even taken for a cache file)
        std::function<std::string()> bytes;
    };
    const Case cases[] = {
        {"cut by one byte", false, [&] { return good.substr(0, good.size() - 1); }},
        {"only the header", false, [&] { return good.substr(0, MDL_IMAGE_HEADER_SIZE); }},
        {"empty", false, [&] { return std::string(); }},
        {"link outside the image", true, [&] {
             std::string b = good;
             put64(b, first(b) + MDL_NODE_COMMANDS, b.size() + 64);
             return b;
         }},
        {"chain that loops", true, [&] {
             std::string b = good;
             put64(b, first(b) + MDL_NODE_NEXT, first(b));
             return b;
         }},
        {"garbage after the header", true, [&] {
             std::string b = good;
             std::fill(b.begin() + MDL_IMAGE_HEADER_SIZE, b.end(), '\xFF');
             return b;
         }},
    };
    WriteFile(kModel, Sample());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        WriteFile(kCache, c.bytes());
        ASSERT_TRUE(plattest::SetFileWriteTime(kModel, 133000000000000000ull));
        ASSERT_TRUE(plattest::SetFileWriteTime(kCache, 133000000000000001ull));
        Reset();
        CompiledModel* image = Fetch();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(mdltest::DumpImage(image), ExpectedDump(Sample()));
        EXPECT_EQ(Done().fileRefusals, c.refused ? 1u : 0u);
        EXPECT_EQ(Done().compiles, 1u);
        EXPECT_EQ(ReadFile(kCache), good);
    }
}

TEST_F(ModelCacheTest, KeysAreTheEightCharactersInFrontOfTheExtension) {
    // A path shorter than 12 characters has no key: it is never found in the list,
    // so the second fetch makes its image again (here from the cache file).
    WriteFile(u"C:\\drv\\ab.m", Sample());
    CompiledModel* a = Fetch(u"C:\\drv\\ab.m");
    CompiledModel* b = Fetch(u"C:\\drv\\ab.m");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(Done().compiles, 1u);
    EXPECT_EQ(Done().fileLoads, 1u);
    EXPECT_EQ(mdltest::DumpImage(a), mdltest::DumpImage(b));

    // Two paths with one key share the image made first while their descriptions
    // are the same size and age; keys compare case by case.
    Reset();
    for (const char16_t* path : {u"C:\\x\\ABCDEFGH.PPD", u"D:\\y\\ABCDEFGH.PPD", u"C:\\z\\abcdefgh.PPD"}) {
        WriteFile(path, Sample());
        ASSERT_TRUE(plattest::SetFileWriteTime(path, 133000000000000000ull));
    }
    CompiledModel* x = Fetch(u"C:\\x\\ABCDEFGH.PPD");
    EXPECT_EQ(Fetch(u"D:\\y\\ABCDEFGH.PPD"), x);
    EXPECT_EQ(Done().compiles, 1u);
    EXPECT_NE(Fetch(u"C:\\z\\abcdefgh.PPD"), x);
    EXPECT_EQ(Done().compiles, 2u);
    // Another description under the same key is compiled anew.
    ASSERT_TRUE(plattest::SetFileWriteTime(u"D:\\y\\ABCDEFGH.PPD", 133000000000000005ull));
    CompiledModel* y = Fetch(u"D:\\y\\ABCDEFGH.PPD");
    EXPECT_NE(y, x);
    EXPECT_EQ(Fetch(u"C:\\x\\ABCDEFGH.PPD"), x);
    EXPECT_EQ(Fetch(u"D:\\y\\ABCDEFGH.PPD"), y);
}

TEST_F(ModelCacheTest, AReplacedDescriptionIsCompiledAnewAndTheOldImageStaysIntact) {
    WriteFile(kModel, Sample());
    CompiledModel* before = Fetch();
    ASSERT_NE(before, nullptr);
    std::string changed = Sample() + "*OpenUI *QDV_qdmTonerSave: Boolean\r\n*DefaultQDV_qdmTonerSave: True\r\n*CloseUI\r\n";
    WriteFile(kModel, changed);
    CompiledModel* after = Fetch();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_EQ(mdltest::DumpImage(after), ExpectedDump(changed));
    EXPECT_EQ(mdltest::DumpImage(before), ExpectedDump(Sample()));  // contexts that hold it go on
    EXPECT_EQ(Fetch(), after);
}

// Each image of the list has a serial of its own, kept while it is in the list and
// never given again: a new image at the address of a freed one is told apart.
TEST_F(ModelCacheTest, SerialsNameEachImageOnce) {
    WriteFile(kModel, Sample());
    CompiledModel* first = Fetch();
    ASSERT_NE(first, nullptr);
    const ULONGLONG serial = MdlGetModelSerial(first);
    EXPECT_NE(serial, 0u);
    EXPECT_EQ(MdlGetModelSerial(Fetch()), serial);
    WriteFile(kModel, Sample() + "*OpenUI *QDV_qdmTonerSave: Boolean\r\n*CloseUI\r\n");
    CompiledModel* second = Fetch();
    ASSERT_NE(second, first);
    const ULONGLONG secondSerial = MdlGetModelSerial(second);
    EXPECT_NE(secondSerial, 0u);
    EXPECT_NE(secondSerial, serial);
    EXPECT_EQ(MdlGetModelSerial(first), serial) << "the older image is still in the list";
    std::vector<ULONGLONG> seen{serial, secondSerial};
    for (int round = 0; round < 4; ++round) {
        Reset();
        EXPECT_EQ(MdlGetModelSerial(second), 0u) << "an image the list no longer holds has none";
        const ULONGLONG again = MdlGetModelSerial(Fetch());
        EXPECT_NE(again, 0u);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), again), 0) << "serial " << again << " given twice";
        seen.push_back(again);
    }
    EXPECT_EQ(MdlGetModelSerial(nullptr), 0u);
}

TEST_F(ModelCacheTest, NoDescriptionOrOneThatDoesNotCompileGivesNoImage) {
    EXPECT_EQ(Fetch(u"C:\\drv\\MISSING1.MDL"), nullptr);
    EXPECT_EQ(MdlFetchModelImage(nullptr, kExpected), nullptr);
    WriteFile(u"C:\\drv\\BROKEN01.MDL", "*FileVersion: 7.60\r\n*NoSuchKeyword: 1\r\n");
    EXPECT_EQ(Fetch(u"C:\\drv\\BROKEN01.MDL"), nullptr);
    EXPECT_FALSE(Exists(u"C:\\drv\\BROKEN01.BCS"));
    // Nothing was entered: the mended description compiles at the next fetch.
    WriteFile(u"C:\\drv\\BROKEN01.MDL", Sample());
    EXPECT_NE(Fetch(u"C:\\drv\\BROKEN01.MDL"), nullptr);
}

TEST_F(ModelCacheTest, MemoryRunningShortAnywhereGivesNoImageAndLeaksNothing) {
    WriteFile(kModel, Sample());
    for (bool withCacheFile : {false, true}) {
        Reset();
        if (withCacheFile) {
            ASSERT_NE(Fetch(), nullptr);
            Reset();
        }
        long before = plattest::LiveHeapBlocks();
        int failures = 0;
        for (int n = 1; n <= 400; ++n) {
            if (!withCacheFile) DeleteFileW(kCache);
            plattest::FailAllocationAfter(n);
            CompiledModel* image = MdlFetchModelImage(kModel, kExpected);
            plattest::FailAllocationAfter(0);
            if (!image) ++failures;
            if (image) {
                EXPECT_EQ(mdltest::DumpImage(image), ExpectedDump(Sample())) << n;
            }
            MdlFreeModelCache();
            EXPECT_EQ(plattest::LiveHeapBlocks(), before) << "allocation " << n;
        }
        EXPECT_GT(failures, 0);
    }
}

}  // namespace
