// The model image of settings contexts: shared by every context of the module,
// fetched once per model under the global mutex and the list's own lock, also
// across threads that skip the mutex and across processes.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "tests/common/modeldata/mdl_image_dump.h"
#include "tests/common/modeldata/mdl_test_util.h"
#include "tests/common/settings/settings_fixture.h"
#include "tests/support/sanitizers.h"

namespace {

std::string Demo() { return testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM"); }

class ModelContextTest : public settingstest::ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        WriteFile(DriverFolder() + u"VDLXDEMO.VDM", Demo());  // the printer P1's model
        MdlGetCacheCounters(&start_);
    }

    MdlCacheCounters Done() const {
        MdlCacheCounters now;
        MdlGetCacheCounters(&now);
        return {now.compiles - start_.compiles, now.fileLoads - start_.fileLoads,
                now.fileRefusals - start_.fileRefusals, now.fileWrites - start_.fileWrites};
    }

    MdlCacheCounters start_{};
};

TEST_F(ModelContextTest, ContextsOfOnePrinterShareTheImageOfItsModel) {
    SettingsContext* a = Keep();
    SettingsContext* b = Keep();
    ASSERT_TRUE(a && b);
    ASSERT_NE(a, b);
    EXPECT_EQ(a->model, b->model);
    EXPECT_EQ(Done().compiles, 1u);
    EXPECT_EQ(Done().fileWrites, 1u);
    EXPECT_TRUE(Exists(DriverFolder() + u"VDLXDEMO.BCS"));
    // The context reads the model it was opened for.
    ModelCompileUnit* unit = mdltest::CompileBytes(Demo());
    EXPECT_EQ(mdltest::DumpImage(a->model), mdltest::DumpUnit(unit));
    MdlFreeCompileUnit(unit);
    EXPECT_EQ(std::u16string(MdlGetUiResDllName(a)), u"VDLXUIEN.DLL");
    EXPECT_EQ(MdlGetUiResDllName(nullptr), nullptr);
}

TEST_F(ModelContextTest, APrinterWhoseModelDoesNotCompileOpensNoContext) {
    WriteFile(DriverFolder() + u"VDLXDEMO.VDM", "*FileVersion: 7.60\r\n*NoSuchKeyword: 1\r\n");
    EXPECT_EQ(Open(), nullptr);
    MdlCompileError err{};
    MdlGetLastCompileError(&err);
    EXPECT_EQ(err.code, MDL_COMPILE_UNKNOWN_KEYWORD);
    EXPECT_EQ(err.line, 2u);
    // Mended, the next open compiles it.
    WriteFile(DriverFolder() + u"VDLXDEMO.VDM", Demo());
    EXPECT_NE(Keep(), nullptr);
}

// A thousand contexts (two rounds of the printers under the sanitizers, where
// each context takes several times longer to build), all kept open.
TEST_F(ModelContextTest, ContextsOfTwoHundredFiftyPrintersOverFourModelsCompileFourTimes) {
    // Four models of different names (keys), each of a driver of its own.
    const char16_t* files[] = {u"MODELONE.VDM", u"MODELTWO.VDM", u"MODELTRI.VDM", u"MODELFOR.VDM"};
    for (int m = 0; m < 4; ++m)
        InstallModel(u"Model " + std::u16string(1, char16_t(u'A' + m)), files[m], Demo());
    std::vector<std::pair<HANDLE, int>> printers;
    for (int p = 0; p < 250; ++p) {
        HANDLE h = AddPrinterOf(testkit::Utf16("Printer " + std::to_string(p)), u"Model " + std::u16string(1, char16_t(u'A' + p % 4)));
        ASSERT_NE(h, nullptr) << p;
        printers.push_back({h, p % 4});
    }
    std::map<int, std::set<CompiledModel*>> imagesOfModel;
    std::vector<SettingsContext*> contexts;
    const int rounds = testkit::kUnderSanitizers ? 2 : 4;
    for (int round = 0; round < rounds; ++round) {
        for (auto& [h, model] : printers) {
            SettingsContext* ctx = StgCreateSettingsContext(h, h, nullptr, 0, STG_MODE_DRIVER_API, 0, nullptr);
            ASSERT_NE(ctx, nullptr);
            contexts.push_back(ctx);
            imagesOfModel[model].insert(ctx->model);
        }
    }
    EXPECT_EQ(contexts.size(), size_t(250 * rounds));
    EXPECT_EQ(Done().compiles, 4u);
    std::set<CompiledModel*> all;
    for (auto& [model, images] : imagesOfModel) {
        EXPECT_EQ(images.size(), 1u) << model;
        all.insert(images.begin(), images.end());
    }
    EXPECT_EQ(all.size(), 4u);
    for (SettingsContext* ctx : contexts) StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
}

TEST_F(ModelContextTest, ThreadsThatSkipTheGlobalMutexStillCompileOnce) {
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::vector<SettingsContext*> got(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ++ready;
            while (ready.load() < kThreads) std::this_thread::yield();
            got[t] = StgCreateSettingsContext(printer_, printer_, nullptr, STG_OPEN_NO_MUTEX, STG_MODE_DRIVER_API, 0,
                                              nullptr);
        });
    }
    for (auto& t : threads) t.join();
    for (SettingsContext* ctx : got) {
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(ctx->model, got[0]->model);
    }
    EXPECT_EQ(Done().compiles, 1u);
    for (SettingsContext* ctx : got) StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
}

// ---- Two processes ----

// A pipe whose ends a child and the parent use to tell each other a byte.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fd), 0); }
    ~Pipe() {
        for (int f : fd)
            if (f >= 0) close(f);
    }
    bool Tell() { return write(fd[1], "!", 1) == 1; }
    bool Hear() {
        char c;
        return read(fd[0], &c, 1) == 1;
    }
};

TEST_F(ModelContextTest, AProcessHoldingTheMutexWritesTheCacheAndTheOtherThenLoadsIt) {
    Pipe holding;
    MdlFreeModelCache();
    // Each process makes its own handle of the named mutex, as one that loads the
    // module does: a handle inherited through fork is no handle of the child's.
    CmnFreeProcessLocks();
    pid_t writer = testkit::Spawn([&] {
        CmnAcquireGlobalMutex(nullptr);
        if (!holding.Tell()) return 10;
        SettingsContext* ctx = StgCreateSettingsContext(printer_, printer_, nullptr, 0, STG_MODE_DRIVER_API, 0, nullptr);
        Sleep(300);  // the other process waits on the mutex meanwhile
        CmnReleaseGlobalMutex(nullptr);
        MdlCacheCounters c;
        MdlGetCacheCounters(&c);
        if (!ctx) return 11;
        return c.compiles - start_.compiles == 1 && c.fileWrites - start_.fileWrites == 1 ? 0 : 12;
    });
    pid_t reader = testkit::Spawn([&] {
        if (!holding.Hear()) return 20;
        SettingsContext* ctx = StgCreateSettingsContext(printer_, printer_, nullptr, 0, STG_MODE_DRIVER_API, 0, nullptr);
        MdlCacheCounters c;
        MdlGetCacheCounters(&c);
        if (!ctx) return 21;
        return c.compiles == start_.compiles && c.fileLoads - start_.fileLoads == 1 ? 0 : 22;
    });
    EXPECT_EQ(testkit::ExitStatus(writer), 0);
    EXPECT_EQ(testkit::ExitStatus(reader), 0);
}

TEST_F(ModelContextTest, TwoProcessesFetchingWhileTheCacheIsRewrittenAgreeAndLeaveItIntact) {
    std::u16string model = DriverFolder() + u"VDLXDEMO.VDM", cache = DriverFolder() + u"VDLXDEMO.BCS";
    ModelCompileUnit* unit = mdltest::CompileBytes(Demo());
    std::string expected = mdltest::DumpUnit(unit);
    DWORD size = 0;
    BYTE* stored = MdlMakeImage(mdltest::CompileBytes(Demo()), &size);
    std::string storedBytes(reinterpret_cast<const char*>(stored), size);
    GlobalFree(stored);
    MdlFreeCompileUnit(unit);
    MdlFreeModelCache();
    // Each round starts afresh; the first process drops the cache file every other
    // round, so that one compiles and writes while the other reads or compiles.
    auto body = [&](bool dropsCache) {
        return [&, dropsCache] {
            for (int round = 0; round < 40; ++round) {
                MdlFreeModelCache();
                if (dropsCache && round % 2 == 0) DeleteFileW(cache.c_str());
                CompiledModel* image = MdlFetchModelImage(model.c_str(), u"7.60");
                if (!image) return 1;
                if (mdltest::DumpImage(image) != expected) return 2;
            }
            MdlFreeModelCache();
            return 0;
        };
    };
    pid_t a = testkit::Spawn(body(true));
    pid_t b = testkit::Spawn(body(false));
    EXPECT_EQ(testkit::ExitStatus(a), 0);
    EXPECT_EQ(testkit::ExitStatus(b), 0);
    if (Exists(cache)) {
        EXPECT_EQ(ReadFile(cache), storedBytes);
    }
    // Whatever was left beside the description is the cache file or nothing.
    for (auto& e : std::filesystem::directory_iterator(std::filesystem::path(Host(model)).parent_path())) {
        std::string name = e.path().filename().string();
        EXPECT_EQ(name.find('~'), std::string::npos) << name;
    }
}

}  // namespace
