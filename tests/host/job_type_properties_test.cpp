// The job type as a user sets it: choosing a secure job on the sheet opens the job type
// dialog, the password is typed there and again when asked, and the printed job's header
// carries the job type, while the password is written to no settings file or log.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "streamreader/vdlx_stream.h"
#include "tests/host/control_lists.h"
#include "tests/host/vdlx_run.h"

namespace {

constexpr char kPrinter[] = "Jobs";
constexpr char kPassword[] = "K7q2Zt9w";

class JobTypePropertiesTest : public hosttest::PrinterTest {
protected:
    JobTypePropertiesTest() : PrinterTest({kPrinter}) {}

    // The header of a printed one-page text.
    std::string PrintedHeader(const std::string& name) {
        const std::string text = root_ + "/" + name + ".txt", out = root_ + "/" + name + ".vdlx";
        std::ofstream(text, std::ios::binary) << "A page\n";
        const auto r = Vdlx({"print", kPrinter, text, "-o", out});
        EXPECT_EQ(r.status, 0) << r.err;
        return hosttest::PrintedJobHeader(out);
    }
    // The files under the root whose names end in one of the extensions and hold the text.
    std::vector<std::string> FilesHolding(const std::string& text) {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
            if (!entry.is_regular_file()) continue;
            const std::string ext = entry.path().extension().string();
            if (ext != ".ini" && ext != ".INI" && ext != ".log" && ext != ".LOG" && ext != ".txt") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (bytes.find(text) != std::string::npos) found.push_back(entry.path().string());
        }
        return found;
    }
};

TEST_F(JobTypePropertiesTest, ASecureJobChosenOnTheSheetAsksForItsPasswordAndReachesTheJob) {
    EXPECT_TRUE(hosttest::Contains(PrintedHeader("normal"), "@PJL SET JOBTYPE=NORMAL\r\n"));

    // Choosing the secure job opens the job type dialog; its password is asked for again on
    // OK. A second entry that differs is refused, and the dialog stays open for a new try.
    const std::string password = std::string("2245=") + kPassword, again = std::string("2527=") + kPassword;
    auto r = Vdlx({"properties", kPrinter, "--page", "1002", "--pick", "QDV_qdmPrnMethod=Secure print", "--type",
                   password, "--ok", "--type", "2527=K7q2Zt9x", "--ok", "--type", password, "--ok", "--type", again,
                   "--ok", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(hosttest::Contains(r.err, "The passwords do not match.")) << r.err;
    const std::string header = PrintedHeader("secure");
    EXPECT_TRUE(hosttest::Contains(header, "@PJL SET JOBTYPE=SECURE\r\n")) << header;
    EXPECT_EQ(FilesHolding(kPassword), std::vector<std::string>{});
}

// The job type dialog opened for one job type follows another chosen in it: the fields of
// the job type chosen are the ones shown, the password reached by its label, and the job
// prints the job type chosen last.
TEST_F(JobTypePropertiesTest, AnotherJobTypeChosenInTheDialogShowsItsFieldsAndIsPrinted) {
    const std::string password = std::string("Password=") + kPassword, again = std::string("2527=") + kPassword;
    auto r = Vdlx({"properties", kPrinter, "--page", "1002", "--pick", "QDV_qdmPrnMethod=Stored print", "--pick",
                   "Print type=Secure print", "--list", "--type", password, "--ok", "--type", again, "--ok", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<hosttest::ListedDialog> lists = hosttest::ParseLists(r.out);
    ASSERT_EQ(lists.size(), 1u) << r.out;
    for (const auto& [id, shown] : std::vector<std::pair<int, bool>>{
             {2245, true}, {2241, true}, {2423, false}, {2532, false}, {2533, false}}) {
        const hosttest::ListedControl* field = lists[0].Find(id);
        ASSERT_NE(field, nullptr) << id;
        EXPECT_EQ(field->shown, shown) << id << "\n" << r.out;
    }
    const std::string header = PrintedHeader("chosen-in-dialog");
    EXPECT_TRUE(hosttest::Contains(header, "@PJL SET JOBTYPE=SECURE\r\n")) << header;
    EXPECT_FALSE(hosttest::Contains(header, "OWNER=")) << header;
    EXPECT_EQ(FilesHolding(kPassword), std::vector<std::string>{});
}

}  // namespace
