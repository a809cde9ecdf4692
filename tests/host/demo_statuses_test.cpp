// The demo printer as an outside program finds it: the settings module loaded from the
// printer's driver folder, its exports taken by name, a handle at level 16. Every
// status the module supports there is read and the record read is set back.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/modeldata/modeldata.h"
#include "common/persist/persist.h"
#include "data/item_ids.h"
#include "data/tables.h"
#include "host/spool_admin.h"
#include "settingsapi/vdlxexc_api.h"
#include "tests/common/settings/settings_fixture.h"
#include "tests/host/pjl_words.h"
#include "tests/host/vdlx_run.h"

namespace {

constexpr char kPrinter[] = "VDLX Demo Printer";
const std::u16string kDriverDir = std::u16string(testkit::kDriverVersionDir) + u"\\";
constexpr char16_t kSaved[] = u"C:\\u\\Saved.qpo";
constexpr char kSavedAnsi[] = "C:\\u\\Saved.qpo";

// The statuses that take back nothing they read on the demo printer, with the error an
// outside program sees, by the rules of their handlers and of the status engine.
const std::map<long, LONG> kRefusedSets = {
    // Set only while a control of some dialog shows the main item: the job's colour is chosen
    // by colour mode, EMF spooling is the system's, and the demo folds by the fold type of
    // its finisher (status 51), with no control for the folding functions of status 79.
    {5, 2},
    {48, 2},
    {79, 2},
    // The output paper is the paper itself: the demo hides its output paper list, so no
    // output paper is valid to set.
    {8, 7},
    // Fitting A4 documents to the paper fits a paper of the automatic paper list, which the
    // demo does not have: its box is hidden and the switch not offered.
    {45, 7},
    // The newest record carries the rotation mode, an item no model can describe.
    {28, 7},
    // Merged jobs need the job binder, which is not installed.
    {29, 7},
    // Read as the current favourite (number 0); a favourite is set by its number, 1 to the count.
    {56, 7},
    // A read never returns the user name, and a set needs one (authentication is off, too).
    {59, 7},
    // No load-sharing option is described by the model.
    {61, 7},
    // Index rotation needs tab paper, a media type the demo does not offer.
    {62, 15},
    // Read only at every level: the authentication mode and the reduce-font function.
    {54, 100},
    {75, 100},
    // The object adjusted is greyed while all objects are adjusted together.
    {257, 7},
    // The colour matching type and intent are set only while the system's colour management
    // matches the colours, and a fresh printer leaves it to the printer.
    {266, 7},
    {267, 7},
};

// The settings the demo printer does not offer, which the engine finds unavailable
// (error 2) or not described (error 7): none. The binding and creep margins (18, 71),
// colour planes (35), colour adjustment (38, 40-43), colour revision (46), image
// printing (49) and folding (51) are read and set back like the rest.
const std::map<long, LONG> kNotOffered = {};

// The statuses the demo printer cannot read: no get handler (36, 258-261), job notices
// that no model names (52, 53), the report of a tray that the record does not name (63)
// and page separation, which the printer's driver-API flags do not offer (73).
const std::vector<long> kUnread = {36, 52, 53, 63, 73, 258, 259, 260, 261};

// The statuses whose set writes more than it was given, with the 32-bit value each reads
// at an offset afterwards: the quality macros set while the model offers balance presets
// start the user's quality setting at the first one (32).
const std::map<long, std::pair<size_t, uint32_t>> kSetWritesMore = {{262, {12, 32}}};

class DemoStatusesTest : public settingstest::ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        hosttest::Result demo = hosttest::Run(root_, {"demo"});
        ASSERT_EQ(demo.status, 0) << demo.err;
        ASSERT_TRUE(WritePrivateProfileStringW(u"VDLXAPI", u"VDLXAPIVer", u"16", (kDriverDir + u"Semvik.ini").c_str()));
        module_ = LoadLibraryW((kDriverDir + u"vdlxexc.dll").c_str());
        ASSERT_NE(module_, nullptr);
        // The exports an outside program takes by name.
        ASSERT_TRUE(host::BindExport(module_, &api_.CheckAPIVer, "VDLXDrvCheckAPIVer") &&
                    host::BindExport(module_, &api_.Enable, "VDLXDrvEnable") &&
                    host::BindExport(module_, &api_.Init, "VDLXDrvInit") &&
                    host::BindExport(module_, &api_.Disable, "VDLXDrvDisable") &&
                    host::BindExport(module_, &api_.GetLastError, "VDLXDrvGetLastError") &&
                    host::BindExport(module_, &api_.GetCaps, "VDLXDrvGetCaps") &&
                    host::BindExport(module_, &api_.GetDevmode, "VDLXDrvGetDevmode") &&
                    host::BindExport(module_, &api_.GetDevmodeEx, "VDLXDrvGetDevmodeEx") &&
                    host::BindExport(module_, &api_.SetStatus, "VDLXDrvSetStatus") &&
                    host::BindExport(module_, &api_.GetStatus, "VDLXDrvGetStatus"));
    }
    void TearDown() override {
        if (handle_) api_.Disable(handle_);
        if (module_) FreeLibrary(module_);
        ContextTest::TearDown();
    }
    // A handle at the level the model INI asks for, as an outside program opens it.
    void Enable() {
        ASSERT_EQ(api_.CheckAPIVer(kPrinter), 16);
        handle_ = api_.Enable(kPrinter);
        ASSERT_NE(handle_, 0u);
        const DWORD info[2] = {0, 16};
        ASSERT_TRUE(api_.Init(handle_, info));
    }
    // The demo printer's settings as the driver keeps them, and the folder files are saved in.
    SettingsContext* OpenKept() {
        printer_ = OpenPrinter(testkit::Utf16(kPrinter).c_str());
        if (!printer_) return nullptr;
        MakeDirs(u"C:\\u");
        return Keep();
    }
    std::vector<long> Supported() {
        BYTE set[64] = {};
        EXPECT_EQ(api_.GetCaps(handle_, 0, set), 64);
        std::vector<long> ids;
        for (long id = 1; id <= 512; ++id)
            if (set[(id - 1) / 8] & (0x80 >> ((id - 1) % 8))) ids.push_back(id);
        return ids;
    }
    // The record of a status as a get fills it; the preset file's names the path given.
    std::vector<BYTE> Read(long id) {
        const LONG size = api_.GetStatus(handle_, DWORD(id), nullptr, 0);
        if (size <= 0) return {};
        std::vector<BYTE> record(size_t(size), 0);
        if (id == 1) strcpy(reinterpret_cast<char*>(record.data() + 4), kSavedAnsi);
        if (api_.GetStatus(handle_, DWORD(id), record.data(), 0) != size) return {};
        return record;
    }

    // The value of a status's record at an offset (a signed 16-bit number at offset 8).
    static LONG ValueOf(const std::vector<BYTE>& record, size_t offset) {
        if (record.size() < offset + 4) return -1;
        if (offset == 8) return int16_t(record[8] | record[9] << 8);
        LONG v = 0;
        memcpy(&v, record.data() + offset, 4);
        return v;
    }
    // Prints a job with the handle's settings made the user's, as a program does that merges
    // a DEVMODE of its own that claims no field; the job's header.
    std::string PrintWithHandle(const std::string& text, const std::string& out) {
        DEVMODEW program{};
        program.dmSpecVersion = 0x401;
        program.dmSize = sizeof program;
        const LONG size = api_.GetDevmodeEx(handle_, 0x8, nullptr, &program);
        std::vector<BYTE> dm(size_t(std::max<LONG>(size, 0)), 0);
        if (size <= LONG(sizeof(DEVMODEW)) || api_.GetDevmodeEx(handle_, 0x8, dm.data(), &program) != size) return "";
        HANDLE printer = nullptr;
        std::u16string name = testkit::Utf16(kPrinter);
        if (!OpenPrinterW(name.data(), &printer, nullptr)) return "";
        PRINTER_INFO_9W user{reinterpret_cast<DEVMODEW*>(dm.data())};
        const BOOL kept = SetPrinterW(printer, 9, reinterpret_cast<BYTE*>(&user), 0);
        ClosePrinter(printer);
        if (!kept) return "";
        const hosttest::Result printed = hosttest::Run(root_, {"print", kPrinter, text, "-o", out});
        return printed.status == 0 ? hosttest::PrintedJobHeader(out) : "";
    }

    HMODULE module_ = nullptr;
    VdlxDriverApi api_{};
    DWORD handle_ = 0;
};

// Each status reads, and the record read is taken back and read again unchanged, unless
// its handler's or the engine's rules refuse it; the preset file is one the driver
// saved for the printer, and its name is the one the file keeps for the printer.
TEST_F(DemoStatusesTest, EveryStatusOfLevel16IsReadAndSetBack) {
    SettingsContext* ctx = OpenKept();
    ASSERT_NE(ctx, nullptr);
    // The user names the settings before saving them.
    ASSERT_NE(StgWriteItemText(ctx, StgFindItem(ctx, 925), u"Two-sided drafts"), nullptr);
    ASSERT_TRUE(PrsSaveSettingsIni(printer_, kSaved, 0, ctx));
    WCHAR name[64] = {};
    GetPrivateProfileStringW(testkit::Utf16(kPrinter).c_str(), u"wdmPresetName", u"", name, 64, kSaved);
    ASSERT_EQ(std::u16string(name), u"Two-sided drafts") << "the printer's section of the saved file";

    Enable();
    const std::vector<long> ids = Supported();
    ASSERT_GT(ids.size(), 80u);
    for (long id : ids) {
        SCOPED_TRACE(id);
        const std::vector<BYTE> record = Read(id);
        const bool unread = std::find(kUnread.begin(), kUnread.end(), id) != kUnread.end();
        EXPECT_EQ(record.empty(), unread) << "error " << api_.GetLastError(handle_);
        if (record.empty()) continue;
        if (id == 1) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data() + 264)), testkit::Utf8(name));
        }
        std::vector<BYTE> asked = record;
        BYTE changed[64] = {};
        const LONG set = api_.SetStatus(handle_, DWORD(id), asked.data(), changed, 0);
        const std::map<long, LONG>& refusals = kRefusedSets.count(id) ? kRefusedSets : kNotOffered;
        if (const auto refused = refusals.find(id); refused != refusals.end()) {
            EXPECT_EQ(set, -1);
            EXPECT_EQ(api_.GetLastError(handle_), refused->second);
            continue;
        }
        EXPECT_EQ(set, 0) << "error " << api_.GetLastError(handle_);
        std::vector<BYTE> expected = record;
        if (const auto more = kSetWritesMore.find(id); more != kSetWritesMore.end())
            memcpy(expected.data() + more->second.first, &more->second.second, 4);
        EXPECT_EQ(Read(id), expected) << "read again after it was set back";
    }
}

// Whether a value map names a stored value with an option (in any of its sections).
bool MapNames(const ItemTemplate& t, uint32_t value) {
    const ValueMapEntry* e = t.valueMap;
    for (int ends = 0; ends < 2; ++e) {
        if (!e->code) {
            ++ends;
            continue;
        }
        if (e->stored == value && e->code != kValueCodeNone) return true;
    }
    return false;
}

// The preset file the demo ships ("Standard": every printer starts with it, and the
// favourites' Default loads it) stores for every setting with a value map a value the
// map names with an option, or else the value the driver keeps for a printer that was
// never set.
TEST_F(DemoStatusesTest, TheShippedPresetFileStoresOnlyValuesItsMapsName) {
    SettingsContext* ctx = OpenKept();
    ASSERT_NE(ctx, nullptr);
    ASSERT_TRUE(PrsSaveSettingsIni(printer_, kSaved, 0, ctx));
    std::map<std::string, const ItemTemplate*> mapped;
    for (int i = 0; i < TblItemTemplateCount(); ++i) {
        const ItemTemplate& t = TblItemTemplates()[i];
        if (t.valueMap && t.keyName) mapped[testkit::Utf8(t.keyName)] = &t;
    }
    std::ifstream in(testkit::SourceDir() + "/models/VDLXSTD.qsd");
    ASSERT_TRUE(in);
    std::string line, section;
    size_t checked = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("[", 0) == 0) section = line;
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == ';' || eq == std::string::npos) continue;
        const auto item = mapped.find(line.substr(0, eq));
        if (item == mapped.end()) continue;
        const std::string value = line.substr(eq + 1);
        ++checked;
        if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos &&
            MapNames(*item->second, uint32_t(std::stoul(value))))
            continue;
        WCHAR fresh[32] = {};
        GetPrivateProfileStringW(testkit::Utf16(kPrinter).c_str(), item->second->keyName, u"(none)", fresh, 32, kSaved);
        EXPECT_EQ(value, testkit::Utf8(fresh)) << section << " " << item->first << " stores a value its map does not name";
    }
    EXPECT_GT(checked, 200u) << "both languages' sections";
}

// The demo's colour matching method: switched to the system's colour management, the
// matching type and the intent are set as given; switched back to the printer's matching,
// they are refused again.
TEST_F(DemoStatusesTest, TheColourMatchingTypeIsSetWhileTheSystemMatchesTheColours) {
    Enable();
    const auto set = [this](long id, uint32_t value) {
        std::vector<BYTE> record = Read(id);
        if (record.size() < 8) return LONG(-2);
        memcpy(record.data() + 4, &value, 4);
        BYTE changed[64] = {};
        return api_.SetStatus(handle_, DWORD(id), record.data(), changed, 0);
    };
    const auto value = [this](long id) {
        const std::vector<BYTE> record = Read(id);
        uint32_t v = 0xFFFFFFFF;
        if (record.size() >= 8) memcpy(&v, record.data() + 4, 4);
        return v;
    };
    EXPECT_EQ(value(265), 0u) << "the printer matches the colours";
    EXPECT_EQ(set(266, 1), -1);
    ASSERT_EQ(set(265, 1), 0) << "error " << api_.GetLastError(handle_);
    EXPECT_EQ(value(265), 1u);
    ASSERT_EQ(set(266, 1), 0) << "error " << api_.GetLastError(handle_);
    EXPECT_EQ(value(266), 1u);
    EXPECT_EQ(set(266, 2), -1) << "the demo offers no third type";
    EXPECT_EQ(value(266), 1u);
    ASSERT_EQ(set(265, 0), 0);
    EXPECT_EQ(set(266, 0), -1);
    EXPECT_EQ(api_.GetLastError(handle_), 7);
}

// Toner saving switched on by an outside program, at the level it read (the print-quality
// page offers the switch alone), is kept, and a job printed with the handle's settings
// saves toner.
TEST_F(DemoStatusesTest, TonerSaveSetThroughItsStatusIsKeptAndPrinted) {
    Enable();
    EXPECT_EQ(api_.GetCaps(handle_, 274, nullptr), 1) << "the switch stands on the print-quality page";
    // The program's own DEVMODE: the public part of the printer's current settings.
    const LONG size = api_.GetDevmode(handle_, 0x2, nullptr);
    ASSERT_GT(size, LONG(sizeof(DEVMODEW)));
    std::vector<BYTE> dm(size_t(size), 0);
    ASSERT_EQ(api_.GetDevmode(handle_, 0x2, dm.data()), size);
    DEVMODEW program{};
    memcpy(&program, dm.data(), sizeof program);
    program.dmSize = sizeof program;
    program.dmDriverExtra = 0;

    std::vector<BYTE> record = Read(264);
    ASSERT_EQ(record.size(), 32u);
    uint32_t on = 0;
    memcpy(&on, record.data() + 28, 4);
    EXPECT_EQ(on, 0u) << "a fresh printer saves no toner";
    on = 1;
    memcpy(record.data() + 28, &on, 4);
    BYTE changed[64] = {};
    ASSERT_EQ(api_.SetStatus(handle_, 264, record.data(), changed, 0), 0) << "error " << api_.GetLastError(handle_);
    EXPECT_EQ(Read(264), record) << "the switch on, the level as read";

    // The program's DEVMODE merged with the handle's settings becomes the printer's for
    // the user, and a job printed then saves toner.
    ASSERT_EQ(api_.GetDevmodeEx(handle_, 0x8, dm.data(), &program), size);
    HANDLE printer = nullptr;
    std::u16string name = testkit::Utf16(kPrinter);
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    PRINTER_INFO_9W user{reinterpret_cast<DEVMODEW*>(dm.data())};
    EXPECT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<BYTE*>(&user), 0)) << GetLastError();
    ClosePrinter(printer);
    MakeDirs(u"C:\\u");
    const std::string text = Host(u"C:\\u\\toner.txt"), out = Host(u"C:\\u\\toner.vdlx");
    std::ofstream(text) << "Saved toner\n";
    const hosttest::Result printed = hosttest::Run(root_, {"print", kPrinter, text, "-o", out});
    ASSERT_EQ(printed.status, 0) << printed.err;
    const std::string header = hosttest::PrintedJobHeader(out);
    EXPECT_NE(header.find("@PJL SET ECONOMODE=ON\r\n"), std::string::npos) << header;
    EXPECT_EQ(header.find("@PJL SET ECONOMODE=OFF"), std::string::npos) << header;
}

// A refused set-back goes through once what refuses it is lifted: the record read is
// taken back after the step that each case names.
TEST_F(DemoStatusesTest, ARefusedSetBackGoesThroughOnceItsCauseIsLifted) {
    Enable();
    const auto set = [this](long id, std::vector<BYTE> record) {
        BYTE changed[64] = {};
        const LONG result = record.empty() ? -2 : api_.SetStatus(handle_, DWORD(id), record.data(), changed, 0);
        return result == 0 ? 0 : LONG(api_.GetLastError(handle_));
    };
    const auto with = [](std::vector<BYTE> record, size_t offset, uint32_t value) {
        if (record.size() >= offset + 4) memcpy(record.data() + offset, &value, 4);
        return record;
    };
    const auto installJobBinder = [] {
        HKEY key = nullptr;
        const DWORD count = 1;
        return RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\QUARN\\ZavudoziRoz\\RuvAvorud", 0, nullptr, 0,
                               KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS &&
               RegSetValueExW(key, u"INSTALL_COUNT", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4) ==
                   ERROR_SUCCESS &&
               RegCloseKey(key) == ERROR_SUCCESS;
    };
    // The rotation alone, in the first record version.
    EXPECT_EQ(set(28, with(Read(28), 0, 1)), 0);
    ASSERT_TRUE(installJobBinder());
    EXPECT_EQ(set(29, Read(29)), 0);
    EXPECT_EQ(set(56, with(Read(56), 816, 1)), 0) << "the first favourite";
    // Authentication switched on, and the user's name given, up to the length the model says.
    EXPECT_EQ(api_.GetCaps(handle_, 90, nullptr), 128);
    EXPECT_EQ(api_.GetCaps(handle_, 91, nullptr), 192);
    ASSERT_EQ(set(60, with(Read(60), 4, 1)), 0);
    std::vector<BYTE> user = Read(59);
    ASSERT_EQ(user.size(), 524u);
    strcpy(reinterpret_cast<char*>(user.data() + 8), "alice");
    EXPECT_EQ(set(59, user), 0);
    // The objects adjusted apart.
    ASSERT_EQ(set(38, with(Read(38), 4, 1)), 0);
    EXPECT_EQ(set(257, Read(257)), 0);
    // The system's colour management matching the colours (the type, 266, has its own test).
    ASSERT_EQ(set(265, with(Read(265), 4, 1)), 0);
    EXPECT_EQ(set(267, Read(267)), 0);
}

// Every value a capability list offers is taken by the set of its status (a switched
// status with its function switched on), but for two kinds: values of the driver's own
// PJL vocabulary for which the demo has no option (their names list names them "Other",
// or the item's own options lack them), and values a set takes only with more than the
// value, which are then taken.
TEST_F(DemoStatusesTest, EveryValueACapabilityListOffersIsTakenByItsStatus) {
    SettingsContext* ctx = OpenKept();
    ASSERT_NE(ctx, nullptr);
    Enable();
    const struct {
        long status;
        DWORD values;
        size_t offset;  // of the value in the status's record
        bool switched;
    } lists[] = {{2, 2, 4, false},   {3, 4, 4, false},   {4, 6, 4, false},    {7, 10, 4, false},
                 {8, 15, 4, false},  {10, 18, 4, false}, {19, 39, 4, true},   {20, 40, 4, true},
                 {21, 41, 4, true},  {25, 45, 4, false}, {27, 47, 4, false},  {34, 54, 4, false},
                 {51, 75, 4, true},  {56, 85, 816, false}, {262, 266, 4, false}, {264, 275, 4, true},
                 {269, 281, 8, false}};
    const auto with = [](std::vector<BYTE> record, size_t offset, const void* value, size_t n) {
        if (record.size() >= offset + n) memcpy(record.data() + offset, value, n);
        return record;
    };
    const auto set = [this](long id, std::vector<BYTE> record) {
        BYTE changed[64] = {};
        return !record.empty() && api_.SetStatus(handle_, DWORD(id), record.data(), changed, 0) == 0;
    };
    std::set<std::pair<long, LONG>> refused;
    struct Taken {
        long status;
        size_t offset;
        bool switched;
        LONG value;
    };
    std::vector<Taken> taken;
    std::set<std::pair<long, LONG>> otherReads;  // taken, and read back as another value
    for (const auto& l : lists) {
        SCOPED_TRACE(l.status);
        const LONG n = api_.GetCaps(handle_, l.values, nullptr);
        ASSERT_GT(n, 0);
        std::vector<LONG> values(size_t(n), 0);
        ASSERT_EQ(api_.GetCaps(handle_, l.values, values.data()), n);
        const std::vector<BYTE> before = Read(l.status);
        ASSERT_FALSE(before.empty());
        const uint32_t on = 1;
        for (LONG v : values) {
            const int16_t shortValue = int16_t(v);
            std::vector<BYTE> record = l.offset == 8 ? with(before, 8, &shortValue, 2) : with(before, l.offset, &v, 4);
            if (l.switched) record = with(record, 28, &on, 4);
            if (!set(l.status, record)) {
                refused.insert({l.status, v});
            } else if (l.status != 56) {
                // (The current favourite reads as number 0, which is no favourite to set.)
                if (ValueOf(Read(l.status), l.offset) != v) otherReads.insert({l.status, v});
                taken.push_back({l.status, l.offset, l.switched, v});
                EXPECT_TRUE(set(l.status, before)) << "set back after " << v;
            }
        }
    }
    // The vocabulary's values the demo has no option for: the names the driver gives them.
    const auto names = [this](DWORD id) {
        const LONG n = api_.GetCaps(handle_, id, nullptr);
        std::vector<char> slots(n > 0 ? size_t(n) * 64 : 0, 0);
        std::vector<std::string> list;
        if (n > 0 && api_.GetCaps(handle_, id, slots.data()) == n)
            for (LONG i = 0; i < n; ++i) list.emplace_back(slots.data() + size_t(i) * 64);
        return list;
    };
    const std::vector<std::string> media = names(5), trays = names(7), papers = names(16);
    std::set<std::pair<long, LONG>> unnamed;
    for (const auto& [status, caps, list] : {std::tuple{3L, 4u, &media}, {4L, 6u, &trays}, {8L, 15u, &papers}}) {
        std::vector<LONG> values(list->size(), 0);
        ASSERT_EQ(api_.GetCaps(handle_, caps, values.data()), LONG(values.size()));
        for (size_t i = 0; i < values.size(); ++i)
            if ((*list)[i] == "Other") unnamed.insert({status, values[i]});
    }
    EXPECT_EQ(unnamed, (std::set<std::pair<long, LONG>>{{3, 258}, {3, 513}, {3, 515}, {4, 0}, {8, 43}, {8, 70},
                                                         {8, 88}, {8, 448}, {8, 1024}}));
    std::set<std::pair<long, LONG>> expected = unnamed;
    // The right punch of the vocabulary, which the finisher's own punch positions lack.
    std::vector<LONG> punches(8, 0);
    punches.resize(size_t(std::max<LONG>(0, api_.GetCaps(handle_, 67, punches.data()))));
    EXPECT_EQ(std::count(punches.begin(), punches.end(), 2), 0);
    EXPECT_NE(std::count(punches.begin(), punches.end(), 3), 0);
    expected.insert({21, 2});
    // Thick paper is fed from the bypass tray.
    expected.insert({3, 257});
    const LONG bypass = 4, thick = 257;
    EXPECT_TRUE(set(2, with(Read(2), 4, &bypass, 4)));
    EXPECT_TRUE(set(3, with(Read(3), 4, &thick, 4)));
    // No sorting and no fold are the function switched off.
    expected.insert({19, 0});
    EXPECT_TRUE(set(19, with(Read(19), 4, "\0\0\0\0", 4)));
    expected.insert({51, 0});
    EXPECT_TRUE(set(51, with(Read(51), 4, "\0\0\0\0", 4)));
    // The custom size takes its width and length with it, and is left out here.
    refused.erase({7, 256});
    // The output paper list is hidden on the demo (a job prints on the paper chosen), so
    // its status takes none of the vocabulary's papers.
    std::vector<LONG> outputPapers(papers.size(), 0);
    ASSERT_EQ(api_.GetCaps(handle_, 15, outputPapers.data()), LONG(outputPapers.size()));
    for (const LONG paper : outputPapers) expected.insert({8, paper});
    // A locked print is set with its user ID and password, a held one with its user ID.
    expected.insert({10, 1});
    expected.insert({10, 2});
    for (const LONG method : {1, 2}) {
        std::vector<BYTE> record = with(with(Read(10), 4, &method, 4), 12, "Ann01", 6);
        EXPECT_TRUE(set(10, with(record, 390, "1234", 5))) << method << ": error " << api_.GetLastError(handle_);
    }
    // The lists of the finishing statuses offer what the sheet offers, the options the
    // model gives the setting each one's control sets, but for stacked sorting, which the
    // driver's PJL vocabulary has no value for. Their other values are the vocabulary's
    // positions that the sheet lacks, and the set refuses them.
    for (const auto& [status, caps, item, notListed] :
         {std::tuple{19L, 39u, WORD(QDV_qdmSortType), std::set<LONG>{2}},
          {20L, 40u, WORD(QDV_qdmStapleType), std::set<LONG>{}}, {21L, 41u, WORD(QDV_qdmPunchType), std::set<LONG>{}},
          {51L, 75u, WORD(QDV_qdmFoldType), std::set<LONG>{}}}) {
        SCOPED_TRACE(status);
        const int count = MdlGetOptionValues(ctx, nullptr, item);
        ASSERT_GT(count, 0);
        std::vector<DWORD> options(size_t(count), 0);
        ASSERT_EQ(MdlGetOptionValues(ctx, options.data(), item), count);
        const LONG n = api_.GetCaps(handle_, caps, nullptr);
        std::vector<LONG> values(size_t(std::max<LONG>(n, 0)), 0);
        ASSERT_EQ(api_.GetCaps(handle_, caps, values.data()), n);
        const std::set<LONG> sheet(options.begin(), options.end()), list(values.begin(), values.end());
        EXPECT_GT(list.size(), 1u) << "the list offers more than none";
        std::set<LONG> missing;
        std::set_difference(sheet.begin(), sheet.end(), list.begin(), list.end(),
                            std::inserter(missing, missing.end()));
        EXPECT_EQ(missing, notListed);
        for (const LONG v : list)
            if (!sheet.count(v)) expected.insert({status, v});
    }
    EXPECT_EQ(refused, expected);
    // Every value taken reads back, but the vocabulary's off value of stapling and punching
    // with the function switched on: the printer's rules give the function a position.
    EXPECT_EQ(otherReads, (std::set<std::pair<long, LONG>>{{20, 0}, {21, 0}}));

    // Every value taken is what a job printed with the handle's settings says, in the words
    // of the driver's PJL vocabulary: the values are set round by round, the first taken of
    // each status together, then the second ..., and each status is read after its round.
    // A function switched on stands in a round with no other such function, which it
    // might refuse (stapling and punching).
    std::map<long, std::vector<Taken>> byStatus;
    std::vector<const Taken*> switchedOn;
    for (const Taken& t : taken) {
        if (t.switched) switchedOn.push_back(&t);
        else byStatus[t.status].push_back(t);
    }
    const std::string text = Host(u"C:\\u\\values.txt"), out = Host(u"C:\\u\\values.vdlx");
    std::ofstream(text) << "Values\n";
    int printed = 0;
    std::set<std::string> compared;  // the commands whose job lines were compared
    for (size_t round = 0;; ++round) {
        std::vector<const Taken*> made, round_;
        for (const auto& [status, values] : byStatus)
            if (round < values.size()) round_.push_back(&values[round]);
        if (round < switchedOn.size()) round_.push_back(switchedOn[round]);
        for (const Taken* in : round_) {
            const Taken& t = *in;
            const long status = t.status;
            std::vector<BYTE> record =
                t.offset == 8 ? with(Read(status), 8, &t.value, 2) : with(Read(status), t.offset, &t.value, 4);
            if (t.switched) record = with(record, 28, "\1\0\0\0", 4);
            if (set(status, record)) made.push_back(&t);
        }
        if (round_.empty()) break;
        if (made.empty()) continue;
        const std::string header = PrintWithHandle(text, out);
        ASSERT_NE(header, "") << "round " << round;
        ++printed;
        for (const Taken* t : made) {
            const std::vector<BYTE> now = Read(t->status);
            if (t->switched && (now.size() < 32 || !now[28])) continue;
            int rows = 0;
            const ApiStatusRow* statuses = TblApiStatusRows(&rows);
            for (int i = 0; i < rows; ++i) {
                if (statuses[i].id != t->status) continue;
                for (const uint16_t item : statuses[i].watched) {
                    std::string command;
                    const std::string word = hosttest::VocabularyText(item, uint32_t(ValueOf(now, t->offset)), &command);
                    if (word.empty() || hosttest::WordedByTheModel(command) ||
                        header.find("@PJL SET " + command + "=") == std::string::npos)
                        continue;
                    EXPECT_NE(header.find("@PJL SET " + command + "=" + word + "\r\n"), std::string::npos)
                        << "status " << t->status << " reads " << ValueOf(now, t->offset) << "\n" << header;
                    compared.insert(command);
                }
            }
        }
        for (const Taken* t : made) {
            if (t->switched) {
                EXPECT_TRUE(set(t->status, with(Read(t->status), 28, "\0\0\0\0", 4)));
            }
        }
    }
    EXPECT_GT(printed, 3);
    for (const char* command : {"MEDIATYPE", "OUTBIN", "STAPLE", "PUNCH"}) EXPECT_TRUE(compared.count(command)) << command;
}

}  // namespace
