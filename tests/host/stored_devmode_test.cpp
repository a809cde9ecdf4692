// A printer whose DEVMODE the spooler's store holds broken: printing and the
// document sheet read no byte past what the spooler hands out and go on with the
// driver's defaults.
#include "tests/host/vdlx_run.h"
#include "tests/support/broken_devmodes.h"

namespace {

using hosttest::Contains;

constexpr char kPrinter[] = "Stored";

class StoredDevmodeTest : public hosttest::PrinterTest {
protected:
    StoredDevmodeTest() : PrinterTest({kPrinter}) {}

    // Puts bytes in place of the printer's DEVMODE in the spooler's store.
    void Store(const std::string& bytes) { hosttest::StoreDevmode(root_, "STORED", &bytes); }
};

// The five ways a stored DEVMODE is not one whole: cut to 10 bytes, dmSize or
// dmDriverExtra 0xFFFF, all zeros, random bytes. Print and the document sheet each
// run to their end with the driver's defaults (under the memory checker, a byte
// read past the spooler's block stops them).
TEST_F(StoredDevmodeTest, PrintAndPropertiesUseTheDriversDefaultsForABrokenStoredDevmode) {
    const std::string good = hosttest::PrinterDevmode(kPrinter, 2);
    ASSERT_GT(good.size(), sizeof(DEVMODEW));
    const std::vector<testkit::BrokenDevmode> cases = testkit::BrokenDevmodes(good);
    const std::string text = root_ + "/letter.txt", out = root_ + "/letter.vdlx";
    std::ofstream(text) << "Dear reader,\n";
    // What the printer prints with as it was added, the driver's defaults; a printer
    // without a DEVMODE prints with them too (and its line says so: it said black and
    // white while the driver had no stored DEVMODE to tell colour by).
    auto printLine = [&] {
        const hosttest::Result whole = Vdlx({"print", kPrinter, text, "-o", out});
        EXPECT_EQ(whole.status, 0) << whole.err;
        const size_t from = whole.out.find("): ") + 3;
        return whole.out.substr(from, whole.out.find('\n', from) - from);
    };
    const std::string defaults = printLine();
    EXPECT_EQ(defaults, "A4, portrait, 1 copy, one-sided, N-up off, colour");
    Store(std::string());
    EXPECT_EQ(printLine(), defaults);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Store(c.bytes);
        const hosttest::Started print = hosttest::Start(root_, {"print", kPrinter, text, "-o", out});
        const hosttest::Started sheet = hosttest::Start(root_, {"properties", kPrinter});
        const hosttest::Result printed = hosttest::Finish(print), shown = hosttest::Finish(sheet);
        ASSERT_EQ(printed.status, 0) << printed.err;
        EXPECT_TRUE(Contains(printed.out, defaults)) << printed.out << "\nnot: " << defaults;
        EXPECT_EQ(hosttest::ReadStream(out).pages.size(), 1u);
        ASSERT_EQ(shown.status, 0) << shown.err;
        EXPECT_TRUE(Contains(shown.out, "closed with Cancel")) << shown.out;
    }
}

}  // namespace
