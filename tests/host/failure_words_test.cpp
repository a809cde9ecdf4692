// What the verbs say when a printer's driver cannot work: a model description it
// cannot use (empty, or 64 KB of zeros) and, on a terminal server, a user's folder
// that is a link (named). Each names the cause in one line and exits with 1, and shows
// no message box without words on the way.
#include <filesystem>
#include <fstream>

#include "tests/host/vdlx_run.h"

namespace {

using hosttest::Contains;
namespace fs = std::filesystem;

constexpr char16_t kModel[] = u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\VDLXDEMO.VDM";

class FailureWordsTest : public testkit::RootTest {};

// Each row once said a number without words ("Windows error 1006", "Windows error
// 681"), a stale error ("the buffer is too small (error 122)", "not found (error 2)"),
// no reason ("cannot be opened"), or listed settings without their names and exited 0.
TEST_F(FailureWordsTest, AFailureOfTheDriverNamesItsCause) {
    const std::map<std::string, std::string> local, server = {{"VDLX_SUITE_MASK", "16"}};
    ASSERT_EQ(hosttest::Run(root_, {"driver", "install"}).status, 0);
    ASSERT_EQ(hosttest::Run(root_, {"printer", "add", "P"}).status, 0);
    const std::u16string userFolder = u"C:\\Users\\user\\AppData\\LocalLow\\_vdlx";
    MakeDirs(u"C:\\Users\\mallory\\catch");
    fs::create_directories(fs::path(Host(userFolder)).parent_path());
    fs::create_directory_symlink(Host(u"C:\\Users\\mallory\\catch"), Host(userFolder));
    // The add meets the link where the user's own settings go: it says so, naming it.
    const hosttest::Result added = hosttest::Run(root_, {"printer", "add", "Remote"}, server);
    EXPECT_EQ(added.status, 1);
    EXPECT_TRUE(Contains(added.err, "printer \"Remote\" added, but the driver did not finish its set-up")) << added.err;
    const std::string good = testkit::ReadHostFile(Host(kModel)), none, zeros(65536, '\0');
    const std::string text = root_ + "/page.txt";
    std::ofstream(text) << "a page\n";

    const std::string model = "its model description does not compile: " + testkit::Utf8(kModel);
    const std::string empty = model + ": cannot be read (missing, unreadable or empty)";
    const std::string hollow = model + ", line 1: the description ends here without the JobStart command group";
    const std::string link = "the driver refused a folder or file of its settings: Printer set-up did not use "
                             "\"C:\\Users\\user\\AppData\\LocalLow\\_vdlx\": it is a link";
    const struct {
        const std::string* model;  // the model description in the driver folder
        bool server;
        std::vector<std::string> args;
        std::string says;
    } rows[] = {
        {&good, true, {"properties", "Remote"}, "the driver cannot show the document sheet: " + link},
        {&good, true, {"properties", "Remote", "--device"}, "the driver cannot show the printer's properties: " + link},
        {&none, false, {"print", "P", text, "-o", root_ + "/out.vdlx"}, "cannot open printer \"P\": " + empty},
        {&none, false, {"properties", "P"}, "the driver cannot show the document sheet: " + empty},
        {&none, false, {"properties", "P", "--device"}, "the driver cannot show the printer's properties: " + empty},
        {&none, false, {"settings", "P"}, "the settings of \"P\" cannot be opened: " + empty},
        {&zeros, false, {"print", "P", text, "-o", root_ + "/out.vdlx"}, "cannot open printer \"P\": " + hollow},
        {&zeros, false, {"properties", "P"}, "the driver cannot show the document sheet: " + hollow},
        {&zeros, false, {"properties", "P", "--device"}, "the driver cannot show the printer's properties: " + hollow},
        {&zeros, false, {"settings", "P"}, "the settings of \"P\" cannot be used: " + hollow},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args[0] + " " + row.args[1] + (row.args.size() > 2 ? " " + row.args[2] : "") +
                     (row.model == &zeros ? " (zeros)" : row.model == &good ? "" : " (empty)"));
        WriteFile(kModel, *row.model);
        const hosttest::Result r = hosttest::Run(root_, row.args, row.server ? server : local);
        EXPECT_EQ(r.status, 1);
        // The one line of the failure ends what the run writes to standard error (after
        // any message box the driver showed).
        const size_t last = r.err.rfind('\n', r.err.size() - 2) + 1;
        EXPECT_EQ(r.err.compare(last, row.says.size() + 6, "vdlx: " + row.says), 0) << r.err;
        EXPECT_FALSE(Contains(r.out, "StatusPaperSize")) << r.out;
        // A box the driver shows on the way has words: the properties once showed one
        // without (a message of the UI module a model of zeros names none of) before
        // the failure.
        for (size_t at = r.err.find("message box \""); at != std::string::npos;
             at = r.err.find("message box \"", at + 1)) {
            const size_t text = r.err.find('\n', at) + 1, buttons = r.err.find("buttons:", text);
            EXPECT_NE(r.err.find_first_not_of(" \n", text), buttons) << r.err;
        }
    }
    EXPECT_TRUE(fs::is_empty(Host(u"C:\\Users\\mallory\\catch")));
}

}  // namespace
