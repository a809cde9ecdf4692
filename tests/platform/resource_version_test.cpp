// Version information of module files: sizes, blocks and the values inside.
#include <cstring>
#include <vector>

#include "tests/platform/resource_fixture.h"

namespace {

const char16_t kFixture[] = u"C:\\Windows\\System32\\resfixture.dll";

class ResourceVersionTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        std::string image = testkit::ReadHostFile(resfixture::Path());
        ASSERT_FALSE(image.empty());
        WriteFile(kFixture, image);
    }
    // The whole version block of the fixture, read with the W calls.
    std::vector<BYTE> Block() {
        DWORD handle = 99;
        DWORD size = GetFileVersionInfoSizeW(kFixture, &handle);
        EXPECT_EQ(handle, 0u);
        std::vector<BYTE> block(size);
        EXPECT_TRUE(GetFileVersionInfoW(kFixture, 0, size, block.data()));
        return block;
    }
};

TEST_F(ResourceVersionTest, RootIsTheFixedFileInformation) {
    std::vector<BYTE> block = Block();
    ASSERT_FALSE(block.empty());
    VS_FIXEDFILEINFO* info = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", reinterpret_cast<LPVOID*>(&info), &len));
    ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(info->dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(info->dwStrucVersion, VS_FFI_STRUCVERSION);
    EXPECT_EQ(info->dwFileVersionMS, 0x00010001u);  // 1.1.6.0
    EXPECT_EQ(info->dwFileVersionLS, 0x00060000u);
    EXPECT_EQ(info->dwProductVersionMS, 0x00020003u);
    EXPECT_EQ(info->dwProductVersionLS, 0x00040005u);
    EXPECT_EQ(info->dwFileFlags, 0x2u);
    EXPECT_EQ(info->dwFileOS, VOS_NT_WINDOWS32);
    EXPECT_EQ(info->dwFileType, DWORD(VFT_DLL));

    // The A calls read the same block.
    DWORD size = GetFileVersionInfoSizeA("C:\\Windows\\System32\\RESFIXTURE.DLL", nullptr);
    ASSERT_EQ(size, block.size());
    std::vector<BYTE> ansi(size);
    ASSERT_TRUE(GetFileVersionInfoA("C:\\Windows\\System32\\resfixture.dll", 0, size, ansi.data()));
    ASSERT_TRUE(VerQueryValueA(ansi.data(), "\\", reinterpret_cast<LPVOID*>(&info), &len));
    EXPECT_EQ(info->dwFileVersionMS, 0x00010001u);
}

TEST_F(ResourceVersionTest, NamedValuesAreFoundWithoutRegardToCase) {
    std::vector<BYTE> block = Block();
    LPVOID value = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &len));
    ASSERT_EQ(len, 4u);
    EXPECT_EQ(static_cast<WORD*>(value)[0], 0x0409);
    EXPECT_EQ(static_cast<WORD*>(value)[1], 1200);

    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\FileDescription", &value, &len));
    EXPECT_EQ(len, 17u);  // characters, terminator included
    EXPECT_EQ(std::u16string(static_cast<char16_t*>(value)), u"Resource fixture");

    // The A form gives the text in the system code page.
    Profile().acp = 1252;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\Comments", &value, &len));
    EXPECT_EQ(std::string(static_cast<char*>(value)), "Gr\xfc\xdf" "e");
    EXPECT_EQ(len, 6u);

    SetLastError(0);
    EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904B0\\Missing", &value, &len));
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
}

TEST_F(ResourceVersionTest, FilesWithoutVersionInformationFail) {
    WriteFile(u"C:\\notes.txt", "just text, long enough to hold an ELF header and more of it");
    WriteFile(u"C:\\plain.dll", testkit::ReadHostFile(testkit::BuildDir() + "/lib/libvdlxplat.so"));
    MakeDirs(u"C:\\folder");
    // A module whose resource data starts at an odd offset of its image: malformed,
    // as the build aligns resource data.
    ASSERT_TRUE(plattest::WriteModuleFile(u"C:\\odd.dll", {{16, 1, 0x0409, std::string(64, '\x01')}}));
    std::string odd = ReadFile(u"C:\\odd.dll");
    const size_t offsetField = 64 + 32 + 12;  // ELF header, image header, the entry's data offset
    ASSERT_EQ(odd[offsetField] % 2, 0);
    ++odd[offsetField];
    --odd[offsetField + 4];  // the data's size: it still ends inside the image
    WriteFile(u"C:\\odd.dll", odd);
    struct Case {
        LPCWSTR path;
        DWORD error;
    } cases[] = {
        {u"C:\\odd.dll", ERROR_BAD_EXE_FORMAT},
        {u"C:\\missing.dll", ERROR_FILE_NOT_FOUND},
        {u"C:\\notes.txt", ERROR_BAD_EXE_FORMAT},
        {u"C:\\plain.dll", ERROR_RESOURCE_DATA_NOT_FOUND},
        {u"C:\\folder", ERROR_ACCESS_DENIED},
        {nullptr, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        DWORD handle = 7;
        EXPECT_EQ(GetFileVersionInfoSizeW(c.path, &handle), 0u);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(handle, 0u);
        BYTE buf[64];
        SetLastError(0);
        EXPECT_FALSE(GetFileVersionInfoW(c.path, 0, sizeof buf, buf));
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(ResourceVersionTest, ShortBufferKeepsTheQueriesInsideIt) {
    DWORD size = GetFileVersionInfoSizeW(kFixture, nullptr);
    const DWORD resource = (size - 4) / 2;
    LPVOID value = nullptr;
    UINT len = 0;
    {
        // The resource without the room for ANSI copies: W works, A text does not.
        std::vector<BYTE> block(resource + 4);
        ASSERT_TRUE(GetFileVersionInfoW(kFixture, 0, DWORD(block.size()), block.data()));
        EXPECT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904B0\\FileVersion", &value, &len));
        EXPECT_TRUE(VerQueryValueA(block.data(), "\\", &value, &len));
        EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\FileVersion", &value, &len));
    }
    {
        // Too short for the fixed information: the block is cut, never overrun.
        std::vector<BYTE> block(60, 0xEE);
        ASSERT_TRUE(GetFileVersionInfoW(kFixture, 0, 60, block.data()));
        EXPECT_FALSE(VerQueryValueW(block.data(), u"\\", &value, &len));
        EXPECT_FALSE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &len));
    }
}

}  // namespace

namespace {

// Whether a value answered by VerQueryValue lies inside the caller's buffer.
bool Inside(const std::vector<BYTE>& block, LPVOID value, UINT bytes) {
    auto* p = static_cast<const BYTE*>(value);
    return p >= block.data() && p <= block.data() + block.size() && bytes <= size_t(block.data() + block.size() - p);
}

TEST_F(ResourceVersionTest, BlocksAreReadOnlyInsideTheCallersBuffer) {
    // A 12-byte version resource that says it is 0x268 bytes long, and the fixture's
    // own block with its length raised beyond the resource.
    const std::string claims("\x68\x02\x34\x00\x00\x00\x56\x00\x53\x00\x00\x00", 12);
    std::vector<BYTE> real = Block();
    std::string raised(reinterpret_cast<const char*>(real.data()), (real.size() - 4) / 2);
    raised[0] = char(0xFF);
    raised[1] = char(0x7F);
    // One whose length is too short for a node.
    const std::string tiny("\x02\x00\x00\x00\x00\x00\x00\x00", 8);
    ASSERT_TRUE(plattest::WriteModuleFile(u"C:\\claims.dll", {{16, 1, 0x0409, claims}}));
    ASSERT_TRUE(plattest::WriteModuleFile(u"C:\\raised.dll", {{16, 1, 0x0409, raised}}));
    ASSERT_TRUE(plattest::WriteModuleFile(u"C:\\tiny.dll", {{16, 1, 0x0409, tiny}}));
    EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\claims.dll", nullptr), 28u);

    for (LPCWSTR file : {u"C:\\claims.dll", u"C:\\raised.dll", u"C:\\tiny.dll"}) {
        DWORD full = GetFileVersionInfoSizeW(file, nullptr);
        for (DWORD size : {full, full - 1, full / 2 + 2, full / 2, 40u, 12u, 10u, 9u, 6u, 2u}) {
            SCOPED_TRACE(testing::Message() << testkit::Utf8(file) << ", " << size << " bytes");
            std::vector<BYTE> block(size);  // exactly the caller's size
            ASSERT_TRUE(GetFileVersionInfoW(file, 0, size, block.data()));
            for (LPCWSTR path : {u"\\", u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040904B0\\FileVersion"}) {
                LPVOID value = nullptr;
                UINT length = 0;
                if (VerQueryValueW(block.data(), path, &value, &length)) {
                    bool text = std::u16string_view(path).find(u"String") != std::u16string_view::npos;
                    EXPECT_TRUE(Inside(block, value, length * (text ? 2 : 1))) << testkit::Utf8(path);
                }
                std::string ansi = testkit::Utf8(path);
                if (VerQueryValueA(block.data(), ansi.c_str(), &value, &length)) {
                    EXPECT_TRUE(Inside(block, value, length)) << ansi;
                }
            }
        }
    }
    // The block that claims more than it holds has no value at its root.
    std::vector<BYTE> block(28);
    ASSERT_TRUE(GetFileVersionInfoW(u"C:\\claims.dll", 0, 28, block.data()));
    LPVOID value = nullptr;
    UINT length = 0;
    EXPECT_FALSE(VerQueryValueW(block.data(), u"\\", &value, &length));
    // A buffer without room for the block's length is refused.
    BYTE one = 0xEE;
    SetLastError(0);
    EXPECT_FALSE(GetFileVersionInfoW(u"C:\\claims.dll", 0, 1, &one));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(one, 0xEE);
}

}  // namespace
