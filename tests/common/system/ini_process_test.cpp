// Settings files and printer data shared by processes: a reader in another process
// sees the old or the new text of a rewritten section, never a mix, and nothing is
// lost.
#include <string>

#include "common/modeldata/modeldata.h"
#include "tests/common/printer_fixture.h"

namespace {

using testkit::ExitStatus;
using testkit::Spawn;

constexpr char16_t kFile[] = u"C:\\_vdlx\\shared.ini";
// Both the writer and the reader use this size, 4288 bytes.
constexpr DWORD kBlock = 16 * 268;

class IniProcessTest : public commontest::PrinterTest {
protected:
    // Both fills give texts of the same length, 8295 bytes, so a half-replaced section can't be
    // told by its size and shows only when the bytes are compared.
    static std::string SectionText(char fill) {
        std::string text = "[S]\r\n";
        for (int i = 0; i < 400; ++i) text += "key" + std::to_string(i) + "=" + std::string(12, fill) + "\r\n";
        return text;
    }

    HANDLE OpenShared() {
        PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        std::u16string name = u"Shared";
        return OpenPrinterW(name.data(), &h, &d) ? h : nullptr;
    }
};

TEST_F(IniProcessTest, AReaderSeesTheOldOrTheNewTextNeverAMix) {
    MakeDirs(u"C:\\_vdlx");
    ClosePrinter(AddPrinter(u"Shared"));
    const std::string rest = "[X]\r\nx=1\r\n[Y]\r\ny=1\r\n";
    const std::string a = SectionText('a'), b = SectionText('b');
    // File and printer data both start in the 'a' state before the processes run, so the reader
    // finds valid content even if it gets there before the first write.
    WriteFile(kFile, a + rest);
    HANDLE mine = OpenShared();
    ASSERT_NE(mine, nullptr);
    std::string start(kBlock, 'a');
    ASSERT_TRUE(CmnSetPrinterDataBinary(mine, start.data(), kBlock, u"CustomMediaData"));
    ClosePrinter(mine);

    // The even count matters: i = 0 writes 'b', which differs from the start, and i = 119 writes
    // 'a', which the checks at the end expect.
    constexpr int kWrites = 120;
    // Each step that can fail has its own exit code, so the parent learns from ExitStatus which
    // one it was.
    pid_t writer = Spawn([&] {
        HANDLE h = OpenShared();
        if (!h) return 1;
        for (int i = 0; i < kWrites; ++i) {
            const std::string& text = i % 2 ? a : b;
            if (!CmnIniFileReplaceSection(nullptr, kFile, u"S", text.data(), DWORD(text.size()))) return 2;
            std::string block(kBlock, i % 2 ? 'a' : 'b');
            if (!CmnSetPrinterDataBinary(h, block.data(), kBlock, u"CustomMediaData")) return 3;
        }
        ClosePrinter(h);
        return 0;
    });
    pid_t reader = Spawn([&] {
        HANDLE h = OpenShared();
        if (!h) return 1;
        std::string block(kBlock + 16, 0);
        for (int i = 0; i < 2 * kWrites; ++i) {
            LPSTR image = CmnLoadIniImage(kFile, 0);
            if (!image) return 4;
            std::string text(image);
            CmnFreeIniImage(image);
            if (text != a + rest && text != b + rest) return 5;
            DWORD type = 0, needed = 0;
            if (GetPrinterDataW(h, const_cast<LPWSTR>(u"CustomMediaData"), &type, reinterpret_cast<BYTE*>(block.data()),
                                DWORD(block.size()), &needed) != 0 ||
                needed != kBlock) {
                return 6;
            }
            // The 16 spare bytes stay zero, so a uniform block first differs at 4288, which is
            // kBlock and passes; 100 'a' followed by 'b' would differ at 100 and return 7.
            if (block.find_first_not_of(block[0], 0) < kBlock) return 7;
        }
        ClosePrinter(h);
        return 0;
    });
    ASSERT_GT(writer, 0);
    ASSERT_GT(reader, 0);
    // Both children must have ended before the file and the printer data are read below, or a
    // write could still be under way.
    EXPECT_EQ(ExitStatus(writer), 0);
    EXPECT_EQ(ExitStatus(reader), 0);

    // The last write is what stays, with everything around it.
    EXPECT_EQ(ReadFile(kFile), a + rest);
    HANDLE h = OpenShared();
    ASSERT_NE(h, nullptr);
    std::string block(kBlock, 0);
    EXPECT_TRUE(CmnGetPrinterData(h, block.data(), kBlock, u"CustomMediaData"));
    EXPECT_EQ(block, std::string(kBlock, 'a'));
    ClosePrinter(h);
}

}  // namespace
