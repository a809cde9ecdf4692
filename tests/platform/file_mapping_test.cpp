// File mapping: whole-file read-only views, the empty-file refusal, and a view
// keeping its file in use.
#include <cstring>

#include "tests/platform/file_testing.h"

namespace {

using filetest::Handle;
using filetest::Open;

class FileMappingTest : public testkit::RootTest {};

// Maps a whole file for reading the way model readers do: the handles are closed
// at once and only the view stays.
const char* MapForRead(const std::u16string& path, DWORD* error) {
    Handle file(Open(path, GENERIC_READ, FILE_SHARE_READ));
    if (!file.valid()) return *error = GetLastError(), nullptr;
    HANDLE mapping = CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping) return *error = GetLastError(), nullptr;
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    *error = view ? 0 : GetLastError();
    CloseHandle(mapping);
    return static_cast<const char*>(view);
}

TEST_F(FileMappingTest, WholeFileViewOutlivesItsHandlesAndHoldsTheFile) {
    WriteFile(u"C:\\drv\\model.mdl", "*FileVersion: 1\n");
    DWORD err = 0;
    const char* view = MapForRead(u"C:\\drv\\model.mdl", &err);
    ASSERT_NE(view, nullptr) << err;
    EXPECT_EQ(std::string(view, 16), "*FileVersion: 1\n");

    // The view keeps the file open for reading with read sharing only.
    EXPECT_EQ(Open(u"C:\\drv\\model.mdl", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileW(u"C:\\drv\\model.mdl"));
    Handle reader(Open(u"C:\\drv\\model.mdl", GENERIC_READ, FILE_SHARE_READ));
    EXPECT_TRUE(reader.valid());
    reader.reset();

    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ADDRESS));
    EXPECT_TRUE(DeleteFileW(u"C:\\drv\\model.mdl"));
}

TEST_F(FileMappingTest, EmptyFileCannotBeMapped) {
    WriteFile(u"C:\\drv\\empty.mdl", "");
    Handle file(Open(u"C:\\drv\\empty.mdl", GENERIC_READ, FILE_SHARE_READ));
    ASSERT_TRUE(file.valid());
    EXPECT_EQ(CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_INVALID));
}

TEST_F(FileMappingTest, ProtectionAndViewsFollowTheHandleRights) {
    WriteFile(u"C:\\f.bin", std::string(0x20000, 'a'));
    Handle rd(Open(u"C:\\f.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE));
    Handle wr(Open(u"C:\\f.bin", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE));

    EXPECT_EQ(CreateFileMappingW(wr.get(), nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(CreateFileMappingW(rd.get(), nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(CreateFileMappingW(nullptr, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

    HANDLE m = CreateFileMappingW(rd.get(), nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(m, nullptr);
    struct {
        DWORD access;
        DWORD offset;
        SIZE_T bytes;
        DWORD error;
    } refusals[] = {
        {FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},
        {FILE_MAP_ALL_ACCESS, 0, 0, ERROR_ACCESS_DENIED},
        {FILE_MAP_READ, 0x1000, 0, ERROR_MAPPED_ALIGNMENT},
        {FILE_MAP_READ, 0x20000, 0, ERROR_ACCESS_DENIED},
        {FILE_MAP_READ, 0x10000, 0x10001, ERROR_ACCESS_DENIED},
    };
    for (auto& r : refusals) {
        EXPECT_EQ(MapViewOfFile(m, r.access, 0, r.offset, r.bytes), nullptr) << r.offset;
        EXPECT_EQ(GetLastError(), r.error) << r.offset;
    }
    auto* second = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0x10000, 0x10000));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second[0xFFFF], 'a');
    EXPECT_TRUE(UnmapViewOfFile(second));
    EXPECT_TRUE(CloseHandle(m));
}

TEST_F(FileMappingTest, WritableViewWritesTheFileAndPinsItsLength) {
    WriteFile(u"C:\\f.bin", "abcdef");
    Handle h(Open(u"C:\\f.bin", GENERIC_READ | GENERIC_WRITE, 0));
    HANDLE m = CreateFileMappingW(h.get(), nullptr, PAGE_READWRITE, 0, 0, nullptr);
    ASSERT_NE(m, nullptr);
    auto* view = static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    std::memcpy(view, "XY", 2);
    EXPECT_EQ(SetFilePointer(h.get(), 2, nullptr, FILE_BEGIN), 2u);
    EXPECT_FALSE(SetEndOfFile(h.get()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_USER_MAPPED_FILE));
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_TRUE(CloseHandle(m));
    EXPECT_TRUE(SetEndOfFile(h.get()));
    h.reset();
    EXPECT_EQ(ReadFile(u"C:\\f.bin"), "XY");
}

}  // namespace
