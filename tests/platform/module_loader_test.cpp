// The module loader: registered and real modules, search order, reference
// counts, entry-point reasons, exports and module file names.
#include <dlfcn.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/internal.h"
#include "tests/support/testkit.h"

namespace {

// GetProcAddress's result as the function type the export has.
template <class F>
F Proc(HMODULE h, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(h, name)));
}

int IsTerminalServer() { return 1; }
int Answer42() { return 42; }

// Reasons the entry points of registered modules were called with, in order.
std::vector<std::string> g_reasons;

BOOL RecordingEntry(HINSTANCE, DWORD reason, LPVOID reserved) {
    g_reasons.push_back(std::string(reason == DLL_PROCESS_ATTACH ? "attach" : "detach") + (reserved ? "+" : ""));
    return TRUE;
}

BOOL RefusingEntry(HINSTANCE, DWORD reason, LPVOID) {
    g_reasons.push_back(reason == DLL_PROCESS_ATTACH ? "attach" : "detach");
    return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
}

class ModuleLoaderTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        g_reasons.clear();
    }

    std::u16string FileNameOf(HMODULE h) {
        WCHAR buf[MAX_PATH];
        DWORD n = GetModuleFileNameW(h, buf, MAX_PATH);
        return std::u16string(buf, n);
    }
};

TEST_F(ModuleLoaderTest, RegisteredModuleAnswersGetProcAddress) {
    plattest::RegisterModule(u"C:\\Drivers\\x64\\3\\Trume.dll", {{"_IsTSE_WMICOM_VDLX_Printer_Driver", &IsTerminalServer}});
    HMODULE h = LoadLibraryW(u"c:\\drivers\\X64\\3\\TRUME.DLL");  // names compare as the file system does
    ASSERT_NE(h, nullptr);
    auto fn = Proc<int (*)()>(h, "_IsTSE_WMICOM_VDLX_Printer_Driver");
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(), 1);

    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, "_istse_wmicom_vdlx_printer_driver"), nullptr);  // export names are exact
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(h));
}

// A test can take one export away from a module, as if it had been built without it;
// the module's other exports and other modules' exports of that name stay.
TEST_F(ModuleLoaderTest, HiddenExportIsNotFound) {
    plattest::RegisterModule(u"C:\\Drivers\\a.dll", {{"Answer", &Answer42}, {"Other", &Answer42}});
    plattest::RegisterModule(u"C:\\Drivers\\b.dll", {{"Answer", &Answer42}});
    plattest::HideExport(u"c:\\drivers\\A", "Answer");
    HMODULE a = LoadLibraryW(u"C:\\Drivers\\a.dll");
    HMODULE b = LoadLibraryW(u"C:\\Drivers\\b.dll");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(a, "Answer"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    EXPECT_NE(GetProcAddress(a, "Other"), nullptr);
    EXPECT_NE(GetProcAddress(b, "Answer"), nullptr);
    plattest::ShowAllExports();
    EXPECT_NE(GetProcAddress(a, "Answer"), nullptr);
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_TRUE(FreeLibrary(b));
}

TEST_F(ModuleLoaderTest, UnregisteredOrMissingModuleFailsWithModNotFound) {
    plattest::RegisterModule(u"C:\\Drivers\\Trume.dll", {{"_IsTSE_WMICOM_VDLX_Printer_Driver", &IsTerminalServer}});
    ASSERT_TRUE(plattest::UnregisterModule(u"C:\\Drivers\\Trume.dll"));
    struct Case {
        const char16_t* name;
        DWORD error;
    } cases[] = {
        {u"C:\\Drivers\\Trume.dll", ERROR_MOD_NOT_FOUND},
        {u"Trume.dll", ERROR_MOD_NOT_FOUND},
        {u"\\\\server\\share\\Quelt.dll", ERROR_MOD_NOT_FOUND},
        {u"", ERROR_INVALID_PARAMETER},
    };
    for (auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(c.name), nullptr) << testkit::Utf8(c.name);
        EXPECT_EQ(GetLastError(), c.error) << testkit::Utf8(c.name);
    }
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(ModuleLoaderTest, FilesThatAreNoImageFailWithBadExeFormat) {
    WriteFile(u"C:\\drv\\text.dll", "MZ this is not an image");
    WriteFile(u"C:\\drv\\short.dll", std::string("\x7f" "ELF\x02\x01\x01", 7));
    WriteFile(u"C:\\drv\\empty.dll", "");
    for (const char16_t* name : {u"C:\\drv\\text.dll", u"C:\\drv\\short.dll", u"C:\\drv\\empty.dll"}) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(name), nullptr) << testkit::Utf8(name);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_EXE_FORMAT)) << testkit::Utf8(name);
    }
}

TEST_F(ModuleLoaderTest, ReferenceCountsDecideWhenTheEntrySeesDetach) {
    plattest::RegisterModule(u"C:\\drv\\Counted.dll", {{"Answer", &Answer42}}, &RecordingEntry);
    HMODULE a = LoadLibraryW(u"C:\\drv\\Counted.dll");
    HMODULE b = LoadLibraryW(u"C:\\DRV\\counted");  // ".dll" is implied
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(plattest::LoadedModuleReferences(a), 2);
    EXPECT_EQ(g_reasons, std::vector<std::string>{"attach"});

    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_EQ(g_reasons, std::vector<std::string>{"attach"});
    EXPECT_EQ(GetModuleHandleW(u"Counted.dll"), a);
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_EQ(g_reasons, (std::vector<std::string>{"attach", "detach"}));  // reserved NULL: a dynamic unload

    SetLastError(0);
    EXPECT_EQ(GetModuleHandleW(u"Counted.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    EXPECT_FALSE(FreeLibrary(a));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
}

TEST_F(ModuleLoaderTest, EntryRefusingAttachFailsTheLoadAndIsDetached) {
    plattest::RegisterModule(u"C:\\drv\\Refuses.dll", {{"Answer", &Answer42}}, &RefusingEntry);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"C:\\drv\\Refuses.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(g_reasons, (std::vector<std::string>{"attach", "detach"}));
    EXPECT_EQ(GetModuleHandleW(u"Refuses.dll"), nullptr);
}

TEST_F(ModuleLoaderTest, OrdinalsComeFromTheExportTable) {
    plattest::RegisterModule(u"C:\\drv\\Ordinals.dll", {{"Answer", &Answer42, 7}, {"Other", &IsTerminalServer}});
    HMODULE h = LoadLibraryW(u"C:\\drv\\Ordinals.dll");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(h, MAKEINTRESOURCEA(7))), reinterpret_cast<void*>(&Answer42));
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCEA(8)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    FreeLibrary(h);
}

// Where a bare name is found: the program's folder, the system folder, the
// Windows folder, then the current folder.
TEST_F(ModuleLoaderTest, BareNamesAreSearchedInWindowsOrder) {
    struct Case {
        std::vector<const char16_t*> holders;  // folders that have Quelt.dll
        const char16_t* expected;              // the one that is loaded, named as asked for
    } cases[] = {
        {{u"C:\\App", u"C:\\Windows\\system32", u"C:\\Windows", u"C:\\Work"}, u"C:\\App\\quelt.dll"},
        {{u"C:\\Windows\\system32", u"C:\\Windows", u"C:\\Work"}, u"C:\\Windows\\system32\\quelt.dll"},
        {{u"C:\\Windows", u"C:\\Work"}, u"C:\\Windows\\quelt.dll"},
        {{u"C:\\Work"}, u"C:\\Work\\quelt.dll"},
        {{u"C:\\Elsewhere"}, nullptr},
    };
    plattest::SetProgramPath(u"C:\\App\\host.exe");
    plat::SetCurrentDirectoryPath(u"C:\\Work");
    for (auto& c : cases) {
        for (auto* dir : c.holders) plattest::RegisterModule(std::u16string(dir) + u"\\Quelt.dll", {{"Answer", &Answer42}});
        HMODULE h = LoadLibraryW(u"quelt");
        if (!c.expected) {
            EXPECT_EQ(h, nullptr);
            EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
        } else {
            ASSERT_NE(h, nullptr) << testkit::Utf8(c.expected);
            EXPECT_EQ(FileNameOf(h), c.expected);
            FreeLibrary(h);
        }
        for (auto* dir : c.holders) plattest::UnregisterModule(std::u16string(dir) + u"\\Quelt.dll");
    }
    plat::SetCurrentDirectoryPath(u"C:\\");
}

TEST_F(ModuleLoaderTest, BareNameOfALoadedModuleAnswersWithIt) {
    plattest::RegisterModule(u"C:\\drv\\Jarlo64.DLL", {{"Answer", &Answer42}});
    HMODULE h = LoadLibraryW(u"C:\\drv\\Jarlo64.DLL");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(LoadLibraryW(u"JARLO64.dll"), h);  // not searched again: the loaded one answers
    EXPECT_EQ(plattest::LoadedModuleReferences(h), 2);
    EXPECT_EQ(GetModuleHandleW(u"C:\\DRV\\jarlo64.dll"), h);
    FreeLibrary(h);
    FreeLibrary(h);
}

// A module loaded with LOAD_WITH_ALTERED_SEARCH_PATH from a full path finds the
// modules it loads by bare name in its own folder.
HMODULE g_dependency = nullptr;
DWORD g_dependencyError = 0;
BOOL LoadsDependency(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_dependency = LoadLibraryW(u"PlugDep.dll");
        g_dependencyError = g_dependency ? 0 : GetLastError();
    } else if (g_dependency) {
        FreeLibrary(g_dependency);
        g_dependency = nullptr;
    }
    return TRUE;
}

TEST_F(ModuleLoaderTest, AlteredSearchPathLooksInTheModulesFolder) {
    plattest::RegisterModule(u"C:\\Plugins\\Plug.dll", {{"Answer", &Answer42}}, &LoadsDependency);
    plattest::RegisterModule(u"C:\\Plugins\\PlugDep.dll", {{"Answer", &Answer42}});

    HMODULE plain = LoadLibraryW(u"C:\\Plugins\\Plug.dll");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(g_dependency, nullptr);
    EXPECT_EQ(g_dependencyError, DWORD(ERROR_MOD_NOT_FOUND));
    FreeLibrary(plain);

    HMODULE altered = LoadLibraryExW(u"C:\\Plugins\\Plug.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(altered, nullptr);
    ASSERT_NE(g_dependency, nullptr);
    EXPECT_EQ(FileNameOf(g_dependency), u"C:\\Plugins\\PlugDep.dll");
    FreeLibrary(altered);
    EXPECT_EQ(GetModuleHandleW(u"PlugDep.dll"), nullptr);

    SetLastError(0);
    EXPECT_EQ(LoadLibraryExW(u"C:\\Plugins\\Plug.dll", nullptr, 0x40000000), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(ModuleLoaderTest, ModuleFileNameFollowsTheTruncationRules) {
    plattest::RegisterModule(u"C:\\drv\\Name.dll", {{"Answer", &Answer42}});
    HMODULE h = LoadLibraryW(u"C:\\drv\\Name.dll");
    ASSERT_NE(h, nullptr);
    const std::u16string full = u"C:\\drv\\Name.dll";  // 15 characters
    struct Case {
        DWORD size;
        DWORD result;
        std::u16string text;
        DWORD error;  // 0: the last error is left alone
    } cases[] = {
        {16, 15, full, 0},
        {15, 15, full.substr(0, 14), ERROR_INSUFFICIENT_BUFFER},
        {4, 4, u"C:\\", ERROR_INSUFFICIENT_BUFFER},
        {1, 1, u"", ERROR_INSUFFICIENT_BUFFER},
    };
    for (auto& c : cases) {
        WCHAR buf[32];
        std::fill(std::begin(buf), std::end(buf), u'#');
        SetLastError(77);
        EXPECT_EQ(GetModuleFileNameW(h, buf, c.size), c.result) << c.size;
        EXPECT_EQ(std::u16string(buf), c.text) << c.size;
        EXPECT_EQ(GetLastError(), c.error ? c.error : 77u) << c.size;
    }
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(h, nullptr, 0), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));

    char ansi[8];
    EXPECT_EQ(GetModuleFileNameA(h, ansi, sizeof ansi), 8u);
    EXPECT_STREQ(ansi, "C:\\drv\\");
    char whole[32];
    EXPECT_EQ(GetModuleFileNameA(h, whole, sizeof whole), 15u);
    EXPECT_STREQ(whole, "C:\\drv\\Name.dll");
    FreeLibrary(h);

    WCHAR after[8];
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(h, after, 8), 0u);  // freed: no longer a module
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
}

TEST_F(ModuleLoaderTest, TheProgramIsModuleNull) {
    HMODULE self = GetModuleHandleW(nullptr);
    ASSERT_NE(self, nullptr);
    HMODULE viaAddress = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<LPCWSTR>(&Answer42), &viaAddress));
    EXPECT_EQ(viaAddress, self);
    EXPECT_TRUE(DisableThreadLibraryCalls(self));

    plattest::SetProgramPath(u"C:\\Program Files\\Vdlx\\vdlx.exe");
    EXPECT_EQ(FileNameOf(nullptr), u"C:\\Program Files\\Vdlx\\vdlx.exe");
    EXPECT_EQ(FileNameOf(self), u"C:\\Program Files\\Vdlx\\vdlx.exe");
}

// ---- A real module, built beside these tests and loaded with dlopen. ----

class SampleModuleTest : public ModuleLoaderTest {
protected:
    void SetUp() override {
        ModuleLoaderTest::SetUp();
        unsetenv("VDLX_SAMPLE_EVENTS");
        unsetenv("VDLX_SAMPLE_STATICS");
        unsetenv("VDLX_SAMPLE_REFUSE_ATTACH");
        MakeDirs(u"C:\\Drivers");
        for (const char* name : {"SampleModule.dll", "SampleThreadText.dll"}) {
            std::error_code ec;
            std::filesystem::copy_file(testkit::BuildDir() + "/tests/modules/" + name,
                                       Host(u"C:\\Drivers\\" + plat::FromUtf8(name)), ec);
            ASSERT_FALSE(ec) << name << ": " << ec.message();
        }
        hostPath_ = Host(u"C:\\Drivers\\SampleModule.dll");
    }
    void TearDown() override {
        unsetenv("VDLX_SAMPLE_EVENTS");
        unsetenv("VDLX_SAMPLE_REFUSE_ATTACH");
        ModuleLoaderTest::TearDown();
    }
    static std::string Events() {
        const char* e = getenv("VDLX_SAMPLE_EVENTS");
        return e ? e : "";
    }
    static std::string Statics() {
        const char* e = getenv("VDLX_SAMPLE_STATICS");
        return e ? e : "";
    }
    bool Mapped() const {
        void* h = dlopen(hostPath_.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (h) dlclose(h);
        return h != nullptr;
    }
    std::string hostPath_;
};

TEST_F(SampleModuleTest, LoadsCallsItsEntryAndUnloads) {
    HMODULE h = LoadLibraryW(u"c:\\drivers\\samplemodule.DLL");
    ASSERT_NE(h, nullptr) << GetLastError();
    EXPECT_EQ(Events(), "attach;");
    EXPECT_TRUE(Mapped());

    auto instance = Proc<HINSTANCE (*)()>(h, "SampleInstance");
    auto add = Proc<int (*)(int, int)>(h, "SampleAdd");
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(instance(), h);  // the entry got the HMODULE as its instance
    EXPECT_EQ(add(40, 2), 42);
    // What the module imports is not its export.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, "GetLastError"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(FileNameOf(h), u"C:\\drivers\\samplemodule.DLL");  // the name as asked for

    EXPECT_EQ(LoadLibraryA("C:\\Drivers\\SampleModule.dll"), h);
    EXPECT_EQ(plattest::LoadedModuleReferences(h), 2);
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(Events(), "attach;");
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(Events(), "attach;detach;");
    EXPECT_EQ(GetModuleHandleW(u"SampleModule.dll"), nullptr);

    // Loaded again, the image runs its entry again.
    h = LoadLibraryW(u"C:\\Drivers\\SampleModule.dll");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Events(), "attach;detach;attach;");
    EXPECT_TRUE(FreeLibrary(h));
}

// An image the host itself holds stays mapped when its last module reference goes,
// also after the host lets it go: its entry is still known, and the next load
// attaches it again.
TEST_F(SampleModuleTest, AnImageTheHostHoldsKeepsItsEntryAcrossUnloads) {
    void* held = dlopen(hostPath_.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(held, nullptr) << dlerror();
    for (int round = 0; round < 2; ++round) {
        HMODULE h = LoadLibraryW(u"C:\\Drivers\\SampleModule.dll");
        ASSERT_NE(h, nullptr) << GetLastError();
        EXPECT_TRUE(FreeLibrary(h));
        EXPECT_TRUE(Mapped());
    }
    EXPECT_EQ(Events(), "attach;detach;attach;detach;");
    dlclose(held);
    HMODULE h = LoadLibraryW(u"C:\\Drivers\\SampleModule.dll");
    ASSERT_NE(h, nullptr) << GetLastError();
    EXPECT_EQ(Events(), "attach;detach;attach;detach;attach;");
    EXPECT_TRUE(FreeLibrary(h));
}

// A file's verdict lasts as long as the file: one refused as no image loads once an
// image is copied over it, and is refused again once text is written over that.
TEST_F(SampleModuleTest, AFileIsJudgedAsItIsNow) {
    const std::string image = hostPath_;
    const std::u16string swapped = u"C:\\Drivers\\Swapped.dll";
    for (int round = 0; round < 2; ++round) {
        WriteFile(swapped, "MZ this is not an image");
        for (int again = 0; again < 2; ++again) {
            SetLastError(0);
            EXPECT_EQ(LoadLibraryW(swapped.c_str()), nullptr) << round;
            EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_EXE_FORMAT)) << round;
        }
        std::error_code ec;
        std::filesystem::copy_file(image, Host(swapped), std::filesystem::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << ec.message();
        for (int again = 0; again < 2; ++again) {
            HMODULE h = LoadLibraryW(swapped.c_str());
            ASSERT_NE(h, nullptr) << round << " " << GetLastError();
            EXPECT_TRUE(FreeLibrary(h));
        }
    }
}

TEST_F(SampleModuleTest, RefusedAttachUnloadsTheImage) {
    setenv("VDLX_SAMPLE_REFUSE_ATTACH", "1", 1);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"C:\\Drivers\\SampleModule.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(Events(), "attach;detach;");
    EXPECT_FALSE(Mapped());
}

// A module asked for while it is missing is known missing only until its file
// comes: copied in by another process, it loads at the next call.
TEST_F(SampleModuleTest, AModuleMissingWhenAskedForLoadsOnceAnotherProcessPutItThere) {
    const std::string later = Host(u"C:\\Drivers\\Later.dll");
    for (int again = 0; again < 2; ++again) {  // the second answer is the kept one
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(u"C:\\Drivers\\later.DLL"), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    }
    const std::string from = hostPath_;
    EXPECT_EQ(testkit::ExitStatus(testkit::Spawn([&] {
                  std::error_code ec;
                  std::filesystem::copy_file(from, later, ec);
                  return ec ? 1 : 0;
              })),
              0);
    HMODULE h = LoadLibraryW(u"C:\\Drivers\\later.DLL");
    ASSERT_NE(h, nullptr) << GetLastError();
    EXPECT_TRUE(FreeLibrary(h));
}

// A module freed and loaded again starts as after a fresh load: one attach and one
// detach a load, its static object destroyed at the free and made again at the
// load, its global, thread-local and function-local state as first set, and no
// answer for it while it is freed.
TEST_F(SampleModuleTest, AModuleLoadedAgainStartsAsAfterAFreshLoad) {
    for (int round = 0; round < 3; ++round) {
        HMODULE h = LoadLibraryW(u"C:\\Drivers\\SampleModule.dll");
        ASSERT_NE(h, nullptr) << round << " " << GetLastError();
        auto count = Proc<void (*)(int*)>(h, "SampleCount");
        ASSERT_NE(count, nullptr);
        for (int call = 1; call <= 2; ++call) {
            int counts[4] = {};
            count(counts);
            EXPECT_EQ(std::vector<int>(counts, counts + 4), (std::vector<int>{10 + call, 20 + call, 30 + call, 40 + call}))
                << "round " << round << " call " << call;
        }
        EXPECT_TRUE(FreeLibrary(h));

        // Freed, the module is gone for every call that names it.
        EXPECT_EQ(GetModuleHandleW(u"SampleModule.dll"), nullptr) << round;
        HMODULE byAddress = nullptr;
        EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                        reinterpret_cast<LPCWSTR>(count), &byAddress));
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(h, "SampleCount"), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
        WCHAR name[MAX_PATH];
        EXPECT_EQ(GetModuleFileNameW(h, name, MAX_PATH), 0u);
    }
    EXPECT_EQ(Events(), "attach;detach;attach;detach;attach;detach;");
    EXPECT_EQ(Statics(), "construct;destruct;construct;destruct;construct;destruct;");
}

// A module loaded again in place runs its constructors on the state they first ran
// on: a global a constructor counts up reads 1 at every load, and a text a
// constructor made through a function-local static is made again, not read where
// the free destroyed it. The image stays mapped between the loads.
TEST_F(SampleModuleTest, ConstructorsOfAModuleLoadedAgainRunOnItsStateBeforeThem) {
    HMODULE first = nullptr;
    for (int round = 0; round < 3; ++round) {
        HMODULE h = LoadLibraryW(u"C:\\Drivers\\SampleModule.dll");
        ASSERT_NE(h, nullptr) << round << " " << GetLastError();
        if (!first) first = h;
        EXPECT_EQ(h, first) << "round " << round << ": mapped afresh";
        auto constructions = Proc<int (*)()>(h, "SampleConstructions");
        auto text = Proc<const char* (*)()>(h, "SampleMadeText");
        ASSERT_NE(constructions, nullptr);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(constructions(), 1) << "round " << round;
        EXPECT_EQ(std::string(text()), std::string(64, 'm')) << "round " << round;
        EXPECT_TRUE(FreeLibrary(h));
        EXPECT_TRUE(Mapped()) << "round " << round << ": not kept";
    }
}

// A thread that stays alive between the jobs it runs for a test.
class SecondThread {
public:
    SecondThread() : thread_([this] { Serve(); }) {}
    ~SecondThread() {
        Run(nullptr);
        thread_.join();
    }
    // Runs the job on the thread and waits for it; null ends the thread.
    void Run(std::function<void()> job) {
        std::unique_lock<std::mutex> lock(mutex_);
        job_ = std::move(job);
        pending_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !pending_; });
    }

private:
    void Serve() {
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return pending_; });
            const bool last = !job_;
            if (job_) job_();
            pending_ = false;
            changed_.notify_all();
            if (last) return;
        }
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> job_;
    bool pending_ = false;
    std::thread thread_;
};

// A module whose thread-local object has a destructor starts fresh at every load in
// every thread, also while another thread that used it lives on: the text reads 50
// at each thread's first call after each load, the static objects are destroyed at
// each free, and the process ends without destroying an object twice. The loads run
// in a child process, whose end is what destroys the last thread's objects.
TEST_F(SampleModuleTest, AThreadLocalObjectOfAModuleLoadedAgainStartsFresh) {
    const struct {
        const char* what;
        bool secondThread;
    } cases[] = {{"alone", false}, {"beside a second thread", true}};
    for (const auto& c : cases) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const pid_t child = testkit::Spawn([&]() -> int {
            close(out[0]);
            std::string seen;
            {
                std::optional<SecondThread> other;
                if (c.secondThread) other.emplace();
                std::vector<HMODULE> freed;
                for (int round = 0; round < 3; ++round) {
                    HMODULE h = LoadLibraryW(u"C:\\Drivers\\SampleThreadText.dll");
                    auto text = Proc<int (*)()>(h, "SampleThreadText");
                    if (!text) break;
                    seen += std::to_string(text());
                    if (other) other->Run([&] { seen += " " + std::to_string(text()); });
                    seen += FreeLibrary(h) ? ";" : " not freed;";
                    // A freed module answers for nothing, though its image stays mapped.
                    freed.push_back(h);
                    for (HMODULE old : freed)
                        if (GetProcAddress(old, "SampleThreadText")) seen += "answers;";
                }
            }
            seen += Statics();
            for (size_t at = 0; at < seen.size();) {
                const ssize_t n = write(out[1], seen.data() + at, seen.size() - at);
                if (n <= 0) break;
                at += size_t(n);
            }
            close(out[1]);
            std::exit(0);
        });
        close(out[1]);
        std::string seen;
        char buffer[256];
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, size_t(n));
        close(out[0]);
        EXPECT_EQ(testkit::ExitStatus(child), 0) << c.what;
        const std::string load = c.secondThread ? "50 50;" : "50;";
        EXPECT_EQ(seen, load + load + load + "construct;destruct;construct;destruct;construct;destruct;") << c.what;
    }
}

// A module with thread-local data that the host holds mapped starts fresh in every
// thread at each load while a second thread that used it lives on: the image the
// host holds cannot be made fresh for that thread, so the module is mapped afresh.
TEST_F(SampleModuleTest, ThreadLocalDataOfAModuleTheHostHoldsStartsFreshBesideASecondThread) {
    void* held = dlopen(hostPath_.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(held, nullptr) << dlerror();
    {
        SecondThread other;
        for (int round = 0; round < 3; ++round) {
            HMODULE h = LoadLibraryW(u"C:\\Drivers\\SampleModule.dll");
            ASSERT_NE(h, nullptr) << round << " " << GetLastError();
            auto count = Proc<void (*)(int*)>(h, "SampleCount");
            ASSERT_NE(count, nullptr);
            int mine[4] = {}, its[4] = {};
            count(mine);
            other.Run([&] { count(its); });
            EXPECT_EQ(mine[1], 21) << "round " << round;
            EXPECT_EQ(its[1], 21) << "round " << round;
            EXPECT_TRUE(FreeLibrary(h));
        }
    }
    dlclose(held);
    EXPECT_EQ(Events(), "attach;detach;attach;detach;attach;detach;");
}

// A freed module whose file is replaced (here by one of the same size whose data
// differs) is mapped afresh from the new file at the next load.
TEST_F(SampleModuleTest, AModuleWhoseFileWasReplacedIsMappedAfresh) {
    struct Case {
        const char* what;
        bool rename;  // a new file put in place, or the same file written over
    } cases[] = {{"written over", false}, {"renamed over", true}};
    const std::string original = testkit::ReadHostFile(hostPath_);
    const size_t at = original.find("sample mark A");
    ASSERT_NE(at, std::string::npos);
    char mark = 'A';
    for (const Case& c : cases) {
        HMODULE h = LoadLibraryW(u"C:\\Drivers\\SampleModule.dll");
        ASSERT_NE(h, nullptr) << c.what << " " << GetLastError();
        EXPECT_EQ(std::string(Proc<const char*>(h, "kSampleMark")), std::string("sample mark ") + mark) << c.what;
        EXPECT_TRUE(FreeLibrary(h));

        ++mark;
        std::string changed = original;
        changed[at + 12] = mark;
        if (c.rename) {
            WriteFile(u"C:\\Drivers\\New.dll", changed);
            ASSERT_EQ(std::rename(Host(u"C:\\Drivers\\New.dll").c_str(), hostPath_.c_str()), 0);
        } else {
            WriteFile(u"C:\\Drivers\\SampleModule.dll", changed);
        }
        h = LoadLibraryW(u"C:\\Drivers\\SampleModule.dll");
        ASSERT_NE(h, nullptr) << c.what << " " << GetLastError();
        EXPECT_EQ(std::string(Proc<const char*>(h, "kSampleMark")), std::string("sample mark ") + mark) << c.what;
        EXPECT_TRUE(FreeLibrary(h));
    }
}

}  // namespace
