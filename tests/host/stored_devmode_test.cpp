// A printer whose DEVMODE the spooler's store holds broken: printing and the
// document sheet read no byte past what the spooler hands out and go on with the
// driver's defaults; a stored DEVMODE whose public fields hold values the driver does
// not take gives applications and jobs the same judged settings.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <regex>

#include "common/settings/settings.h"
#include "common/settings/dm_public_fields.h"
#include "tests/host/devmode_views.h"
#include "tests/host/vdlx_run.h"
#include "tests/support/broken_devmodes.h"
#include "tests/support/sanitizers.h"

namespace {

using hosttest::Contains;
using hosttest::HeaderOf;
using hosttest::Untaken;

constexpr char kPrinter[] = "Stored";

class StoredDevmodeTest : public hosttest::PrinterTest {
protected:
    StoredDevmodeTest() : PrinterTest({kPrinter}) {}
    static std::string AppDevmode(const std::string* in = nullptr) { return hosttest::AppDevmode(kPrinter, in); }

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

// Every public field of the stored DEVMODE (as the driver's table of them lays them
// out) at 0, 0xFFFF, 0x8000 and 0x7FFF in each of its 16-bit words, in the printer's
// DEVMODE and in the user's own: the DEVMODE an application gets as the printer's
// default holds only values the driver takes (handed back, it comes back as it is) and
// a job header can print. With every field at once at the value (but the two sizes,
// without which the driver does not read it at all), the print line tells the paper
// and copies of that DEVMODE and the job prints its settings. The driver once handed
// out 0 or -1 copies, paper 0 or -1 and a form name of garbage as they were stored,
// while the job printed 1 copy of A4.
TEST_F(StoredDevmodeTest, EveryPublicFieldIsJudgedBeforeApplicationsAndJobsReadIt) {
    if (testkit::kUnderSanitizers) GTEST_SKIP() << "checked in the tree without the sanitizers";
    const std::string text = root_ + "/letter.txt", out = root_ + "/letter.vdlx";
    std::ofstream(text) << "Dear reader,\n";
    const std::string good = hosttest::PrinterDevmode(kPrinter, 2);
    ASSERT_GT(good.size(), sizeof(DEVMODEW));
    int count = 0;
    const PublicFieldRule* rules = DmGetPublicFieldRules(&count);
    ASSERT_EQ(count, 34);
    auto breakField = [](std::string* dm, const PublicFieldRule& rule, WORD value) {
        const int bytes = rule.width < 0 ? -rule.width : rule.width;
        for (int at = 0; at < bytes; at += 2) std::memcpy(&(*dm)[rule.offset + size_t(at)], &value, 2);
    };
    // The driver's module stays loaded for the test's calls; each call has a handle of
    // its own, so that no call meets a context an earlier one left.
    std::u16string name = u"Stored";
    HANDLE keeper = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &keeper, nullptr));
    ASSERT_GT(DocumentPropertiesW(nullptr, keeper, name.data(), nullptr, nullptr, 0), 0);
    for (const char* store : {"the printer's", "the user's"}) {
        const bool user = store[4] == 'u';
        if (user) {
            // The printer's own as it was, and the user's own to break; first a custom
            // size of the user's, which is handed out as it was kept.
            Store(good);
            ASSERT_EQ(Vdlx({"properties", kPrinter, "--page", "1002", "--click", "QDV_IDC_BASIC_06", "--type",
                            "2689=150", "--ok", "--ok"})
                          .status,
                      0);
            const std::string custom = hosttest::PrinterDevmode(kPrinter, 9);
            ASSERT_GT(custom.size(), sizeof(DEVMODEW));
            ASSERT_EQ(reinterpret_cast<const DEVMODEW*>(custom.data())->dmPaperSize, DMPAPER_USER);
            ASSERT_TRUE(SetDefaultPrinterW(name.c_str()));
            EXPECT_EQ(Untaken(custom, AppDevmode()), "") << "a custom size the driver kept is not handed out as it was";
        }
        // The spooler of this process learns of a change of its store through a write of
        // its own: setting the default printer anew tells it.
        auto put = [&](const std::string& dm) {
            if (user) {
                hosttest::StoreUserDevmode(root_, "STORED", dm);
            } else {
                Store(dm);
            }
            ASSERT_TRUE(SetDefaultPrinterW(name.c_str()));
        };
        // What an application gets; the driver takes it back as it is, and a job
        // header has words for each of its settings.
        auto judged = [&]() {
            const std::string shown = AppDevmode();
            EXPECT_GE(shown.size(), sizeof(DEVMODEW));
            if (shown.size() < sizeof(DEVMODEW)) return DEVMODEW{};
            const std::string again = AppDevmode(&shown);
            EXPECT_EQ(again.size(), shown.size());
            if (again.size() == shown.size()) {
                EXPECT_EQ(Untaken(shown, again), "") << "the driver does not take back the DEVMODE it hands out";
            }
            DEVMODEW dm;
            std::memcpy(&dm, shown.data(), sizeof dm);
            EXPECT_FALSE(Contains(HeaderOf(dm), "(none)")) << HeaderOf(dm);
            return dm;
        };
        if (!user) {
            EXPECT_EQ(Untaken(good, AppDevmode()), "") << "the printer's own is not handed out as it was";
        }
        for (WORD value : {0x0000, 0xFFFF, 0x8000, 0x7FFF}) {
            for (int i = 0; i < count; ++i) {
                char what[96];
                snprintf(what, sizeof what, "%s DEVMODE, the field of item %d (offset %d) at 0x%04X", store,
                         rules[i].itemId, rules[i].offset, value);
                SCOPED_TRACE(what);
                std::string stored = good;
                breakField(&stored, rules[i], value);
                put(stored);
                judged();
            }
            char what[64];
            snprintf(what, sizeof what, "%s DEVMODE, every field at 0x%04X", store, value);
            SCOPED_TRACE(what);
            std::string stored = good;
            for (int i = 0; i < count; ++i) {
                if (rules[i].offset != offsetof(DEVMODEW, dmSize) && rules[i].offset != offsetof(DEVMODEW, dmDriverExtra))
                    breakField(&stored, rules[i], value);
            }
            put(stored);
            const DEVMODEW dm = judged();
            const hosttest::Result printed = Vdlx({"print", kPrinter, text, "-o", out});
            ASSERT_EQ(printed.status, 0) << printed.err;
            const std::string job = hosttest::PrintedJobHeader(out);
            EXPECT_EQ(HeaderOf(job), HeaderOf(dm));
            // The line names the paper as the header does, and the copies of the DEVMODE.
            const size_t from = printed.out.find("): ") + 3;
            const std::string paper = printed.out.substr(from, printed.out.find(", ", from) - from);
            std::smatch m;
            ASSERT_TRUE(std::regex_search(job, m, std::regex("@PJL SET PAPER=([^\\r\\n]*)"))) << job;
            EXPECT_EQ(strcasecmp(paper.c_str(), m[1].str().c_str()), 0) << printed.out;
            EXPECT_TRUE(Contains(printed.out,
                                 ", " + std::to_string(dm.dmCopies) + (dm.dmCopies == 1 ? " copy, " : " copies, ")))
                << printed.out;
        }
    }
    ClosePrinter(keeper);
}

}  // namespace
