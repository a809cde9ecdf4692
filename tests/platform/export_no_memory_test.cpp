// An allocation that fails inside an export ends the call as the export's
// documented failure, never as an exception thrown into the caller.
#include <cstdint>
#include <functional>
#include <type_traits>

#include "platform/win32_ddi.h"
#include "tests/support/alloc_hook.h"
#include "tests/platform/spool_fixture.h"

namespace {

// The last error before each call, so that an export that answers its error as
// its result is seen to leave the last error alone.
constexpr DWORD kBefore = 0x4242;

// Calls a table of exports, from files and the registry to the spooler and graphics, each with a
// failure of memory set up for it, and checks that nothing is thrown and that the result and the
// last error are the expected ones. Bits brings handles, BOOLs and error codes to one 64-bit form,
// pointers by their address and numbers through int64_t, so that one table holds them all. The
// printer and the settings file are made before the failures begin, as making them has to succeed.
template <class T>
uint64_t Bits(T value) {
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<uintptr_t>(value);
    else
        return uint64_t(int64_t(value));
}

class ExportNoMemoryTest : public spooltest::SpoolTest {};

TEST_F(ExportNoMemoryTest, AllocationFailureIsTheExportsDocumentedFailure) {
    HANDLE printer = Add(u"Out Of Memory");
    ASSERT_NE(printer, nullptr);
    WriteFile(u"C:\\oom\\settings.ini", "[s]\nk=v\n");
    HKEY key = nullptr;
    HANDLE opened = nullptr;
    WCHAR name[] = u"Out Of Memory";
    WCHAR value[] = u"Oom";
    WCHAR path[MAX_PATH];
    BYTE data[64];
    DWORD type = 0, needed = 0;
    LOGFONTW font{};
    font.lfHeight = 20;
    SIZEL size{64, 64};
    // Both kinds of export fit one row: CreateDirectoryW answers 0 and leaves
    // ERROR_NOT_ENOUGH_MEMORY as the last error, RegOpenKeyExW answers ERROR_NOT_ENOUGH_MEMORY and
    // leaves kBefore in place.
    struct Case {
        const char* name;
        std::function<uint64_t()> call;
        uint64_t failure;
        DWORD lastError;
    };
    // The std::function objects are built here, ahead of the first failure set up in the loop, so
    // that memory they may take is not what fails.
    const Case cases[] = {
        // kernel
        {"CreateFileW",
         [&] {
             return Bits(CreateFileW(u"C:\\oom\\new.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
         },
         Bits(INVALID_HANDLE_VALUE), ERROR_NOT_ENOUGH_MEMORY},
        {"CreateDirectoryW", [&] { return Bits(CreateDirectoryW(u"C:\\oom\\folder", nullptr)); }, 0,
         ERROR_NOT_ENOUGH_MEMORY},
        {"GetFileAttributesW", [&] { return Bits(GetFileAttributesW(u"C:\\oom\\settings.ini")); },
         Bits(INVALID_FILE_ATTRIBUTES), ERROR_NOT_ENOUGH_MEMORY},
        {"GetFullPathNameW", [&] { return Bits(GetFullPathNameW(u"C:\\oom\\..\\a", MAX_PATH, path, nullptr)); }, 0,
         ERROR_NOT_ENOUGH_MEMORY},
        // registry: the error is the result
        {"RegCreateKeyExW",
         [&] {
             return Bits(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Oom", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                         &key, nullptr));
         },
         ERROR_NOT_ENOUGH_MEMORY, kBefore},
        {"RegOpenKeyExW", [&] { return Bits(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &key)); },
         ERROR_NOT_ENOUGH_MEMORY, kBefore},
        // profile
        {"WritePrivateProfileStringW",
         [&] { return Bits(WritePrivateProfileStringW(u"s", u"k", u"w", u"C:\\oom\\settings.ini")); }, 0,
         ERROR_NOT_ENOUGH_MEMORY},
        // spooler
        {"OpenPrinterW", [&] { return Bits(OpenPrinterW(name, &opened, nullptr)); }, 0, ERROR_NOT_ENOUGH_MEMORY},
        {"GetPrinterDataW",
         [&] { return Bits(GetPrinterDataW(printer, value, &type, data, sizeof data, &needed)); },
         ERROR_NOT_ENOUGH_MEMORY, kBefore},
        // graphics
        {"CreateCompatibleDC", [&] { return Bits(CreateCompatibleDC(nullptr)); }, 0, ERROR_NOT_ENOUGH_MEMORY},
        {"CreateFontIndirectW", [&] { return Bits(CreateFontIndirectW(&font)); }, 0, ERROR_NOT_ENOUGH_MEMORY},
        {"EngCreateBitmap", [&] { return Bits(EngCreateBitmap(size, 0, BMF_24BPP, 0, nullptr)); }, 0,
         ERROR_NOT_ENOUGH_MEMORY},
    };
    testkit::CountPlatformAllocations(true);
    for (const Case& c : cases) {
        SetLastError(kBefore);
        plattest::FailAllocationAfter(1, true);
        uint64_t result = 0;
        bool threw = false;
        // Without the catch, one throwing export would end the test with the failure still set up
        // and the rows after it unrun.
        try {
            result = c.call();
        } catch (...) {
            threw = true;
        }
        // Read at once, before another call can change it.
        DWORD lastError = GetLastError();
        // Withdrawn before the expectations, whose messages may need memory themselves.
        plattest::FailAllocationAfter(0);
        EXPECT_FALSE(threw) << c.name;
        EXPECT_EQ(result, c.failure) << c.name;
        EXPECT_EQ(lastError, c.lastError) << c.name;
    }
    // A call that failed must leave nothing half done: no new file or folder, and k still v in the
    // settings.
    EXPECT_FALSE(Exists(u"C:\\oom\\new.txt"));
    EXPECT_FALSE(Exists(u"C:\\oom\\folder"));
    EXPECT_EQ(ReadFile(u"C:\\oom\\settings.ini"), "[s]\nk=v\n");
    ClosePrinter(printer);
}

}  // namespace
