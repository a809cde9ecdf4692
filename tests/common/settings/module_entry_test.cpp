// The three driver modules start and stop their copy of the common library from
// their entry points.
#include <filesystem>
#include <string>

#include "tests/support/testkit.h"

namespace {

class ModuleEntryTest : public testkit::RootTest {};

TEST_F(ModuleEntryTest, EachModuleAttachesAndDetaches) {
    MakeDirs(u"C:\\Drivers");
    for (const char* name : {"vdlxexc.dll", "vdlxgr.dll", "vdlxui.dll"}) {
        SCOPED_TRACE(name);
        std::u16string win = u"C:\\Drivers\\" + plat::FromUtf8(name);
        std::error_code ec;
        std::filesystem::copy_file(testkit::BuildDir() + "/lib/" + name, Host(win), ec);
        ASSERT_FALSE(ec) << ec.message();
        HMODULE module = LoadLibraryW(win.c_str());
        ASSERT_NE(module, nullptr) << GetLastError();
        EXPECT_TRUE(FreeLibrary(module));
        // Loaded again after a detach, the library starts afresh.
        module = LoadLibraryW(win.c_str());
        ASSERT_NE(module, nullptr) << GetLastError();
        EXPECT_TRUE(FreeLibrary(module));
    }
}

}  // namespace
