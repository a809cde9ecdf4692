// Test kit implementation.
#include "tests/support/testkit.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>
#include <fstream>
#include <sstream>

#include "platform/engine.h"
#include "platform/internal.h"
#include "tests/support/alloc_hook.h"

namespace testkit {

// Gives a test a folder of its own on the host and helpers that reach into it by Windows path,
// then undoes the shared platform state afterwards. SetUp points the platform at the new folder
// before it asks for the profile; TearDown resets the root, clock, profile and call recording,
// which live outside the fixture. The file helpers map a Windows path through Host and work on the
// result. The free functions read host files, load built modules, watch processes and swap two
// directory entries from a background thread while a test works.
void RootTest::SetUp() {
    std::string base = ::testing::TempDir();
    if (base.empty()) base = "/tmp/";
    if (base.back() != '/') base += '/';
    std::string pattern = base + "vdlx-root-XXXXXX";
    char* made = mkdtemp(pattern.data());
    ASSERT_NE(made, nullptr);
    root_ = made;
    plattest::SetRoot(root_);
    plattest::ResetProfile();
    plattest::Profile();  // every test starts from the default profile of its fresh root
    plattest::UseRealClock();
    plattest::FailAllocationAfter(0);
    plat::eng::RecordCalls(plat::eng::kCallLogLimit);  // tests read the engine's call log
    SetLastError(0);
}

// Switches off the process-wide hooks first, among them the allocation count, which SetUp leaves
// alone but a test may have turned on, and deletes the folder last.
void RootTest::TearDown() {
    plat::eng::RecordCalls(0);
    plattest::FailAllocationAfter(0);
    CountPlatformAllocations(false);
    plattest::UseRealClock();
    plattest::ResetProfile();
    plattest::SetRoot("");
    // The variable's presence decides, so even an empty value keeps the folder. The error_code
    // overload lets a failed removal pass without an exception.
    if (!getenv("VDLX_KEEP_ROOT")) {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
}

std::string RootTest::Host(const std::u16string& win) const { return plattest::HostPath(win); }

void RootTest::MakeDirs(const std::u16string& win) const {
    std::error_code ec;
    std::filesystem::create_directories(Host(win), ec);
}

void RootTest::WriteFile(const std::u16string& win, std::string_view bytes) const {
    std::string host = Host(win);
    ASSERT_FALSE(host.empty());
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(host).parent_path(), ec);
    // Map again: folders created just now may change how names resolve.
    host = Host(win);
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << host;
}

std::string RootTest::ReadFile(const std::u16string& win) const { return ReadHostFile(Host(win)); }

// stat follows links, so a link whose target is gone counts as missing.
bool RootTest::Exists(const std::u16string& win) const {
    struct stat st;
    return stat(Host(win).c_str(), &st) == 0;
}

void RootTest::InstallFakeDriver(const std::u16string& name) const {
    std::u16string dir = kDriverVersionDir;
    WriteFile(dir + u"\\vdlxgr.dll", "graphics");
    WriteFile(dir + u"\\vdlxui.dll", "interface");
    WriteFile(dir + u"\\VDLXDEMO.VDM", "*% model");
    WriteFile(dir + u"\\vdlxexc.dll", "settings");
    DRIVER_INFO_3W di{};
    di.cVersion = 3;
    std::u16string n = name;
    di.pName = n.data();
    di.pEnvironment = const_cast<LPWSTR>(u"Windows x64");
    di.pDriverPath = const_cast<LPWSTR>(u"vdlxgr.dll");
    di.pDataFile = const_cast<LPWSTR>(u"VDLXDEMO.VDM");
    di.pConfigFile = const_cast<LPWSTR>(u"vdlxui.dll");
    // The list must end with an empty string: the written zero ends the one name, the literal's
    // own terminator ends the list.
    di.pDependentFiles = const_cast<LPWSTR>(u"vdlxexc.dll\0");
    di.pDefaultDataType = const_cast<LPWSTR>(u"RAW");
    ASSERT_TRUE(AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&di), APD_COPY_NEW_FILES))
        << GetLastError();
}

std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A file that did not open inserts no characters, which marks s as failed but leaves its text
    // empty.
    s << in.rdbuf();
    return s.str();
}

std::string Utf8(std::u16string_view s) { return plat::ToUtf8(s); }

std::u16string Utf16(std::string_view s) { return plat::FromUtf8(s); }

::testing::AssertionResult BytesEqual(const void* actual, const void* expected, size_t size) {
    // Unsigned bytes keep a value such as 0x80 at two hex digits; a signed char would print as
    // ffffff80.
    auto* a = static_cast<const unsigned char*>(actual);
    auto* e = static_cast<const unsigned char*>(expected);
    for (size_t i = 0; i < size; ++i) {
        if (a[i] != e[i]) {
            char msg[96];
            snprintf(msg, sizeof msg, "first difference at offset %zu: 0x%02x, expected 0x%02x", i, a[i], e[i]);
            return ::testing::AssertionFailure() << msg;
        }
    }
    return ::testing::AssertionSuccess();
}

std::string SourceDir() {
    const char* v = getenv("VDLX_SOURCE_DIR");
    return v ? v : VDLX_SOURCE_DIR_DEFAULT;
}

std::string BuildDir() {
    const char* v = getenv("VDLX_BUILD_DIR");
    return v ? v : VDLX_BUILD_DIR_DEFAULT;
}

// The library is not closed again, so the returned base stays mapped. RTLD_NOW makes an unresolved
// function fail here with null instead of at a later call.
HMODULE BuiltModule(const std::string& file, const char* symbol) {
    void* lib = dlopen((BuildDir() + "/lib/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    Dl_info info{};
    void* sym = dlsym(lib, symbol);
    return sym && dladdr(sym, &info) ? HMODULE(info.dli_fbase) : nullptr;
}

bool ProcessEnds(pid_t pid) {
    for (int i = 0; i < 400; ++i) {
        std::string stat = ReadHostFile("/proc/" + std::to_string(pid) + "/stat");
        // The state stands behind the command name's closing parenthesis.
        size_t close = stat.rfind(')');
        // No text means that the process is gone. In "12 (a) b) S 1" the last parenthesis is at 8
        // and the state at 10.
        if (close == std::string::npos || close + 2 >= stat.size()) return true;
        char state = stat[close + 2];
        if (state == 'Z' || state == 'X') return true;
        usleep(5000);
    }
    return false;
}

bool MakeHostSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating zero, which the zeroed address supplies, as memcpy
    // copies the characters alone.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    if (s < 0) return false;
    const bool bound = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // Closing the descriptor does not remove the entry that bind made, so the socket stays at the
    // path.
    close(s);
    return bound;
}

struct Flipper::State {
    std::string first, second;
    std::atomic<bool> stop{false};
    std::atomic<unsigned long> flips{0};
    std::thread thread;
};

// Both names are set before the thread starts, because it reads them without a lock. The thread
// holds a bare pointer to the state, so the state has to outlive it.
Flipper::Flipper(std::string first, std::string second, bool tight, std::function<void()> replant)
    : state_(new State) {
    state_->first = std::move(first);
    state_->second = std::move(second);
    state_->thread = std::thread([s = state_, tight, replant = std::move(replant)] {
        std::mt19937 random(11);
        std::uniform_int_distribution<int> pause(200, 2000);
        while (!s->stop.load()) {
            if (replant) replant();
            // A failed exchange is not counted, so without replant an odd count means swapped
            // entries: after 7 flips, the step behind the loop makes the eighth.
            if (Exchange(s->first, s->second)) ++s->flips;
            if (!tight) std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        }
        // An odd count leaves the entries exchanged: once more puts them back.
        if (!replant && s->flips.load() % 2 && Exchange(s->first, s->second)) ++s->flips;
    });
}

Flipper::~Flipper() {
    state_->stop = true;
    // The join must come before the delete, since the thread uses the state up to its last step.
    // It waits for the current round to finish, pause included.
    state_->thread.join();
    delete state_;
}

unsigned long Flipper::flips() const { return state_->flips.load(); }

// RENAME_EXCHANGE swaps the two in one step, so neither name is missing in between; both entries
// must exist.
bool Flipper::Exchange(const std::string& first, const std::string& second) {
    return renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0;
}

int FlipRounds(int inSuite) {
    const char* rounds = std::getenv("VDLX_FLIP_ROUNDS");
    // atoi gives 0 for text that does not start with a number, so "x", "0" and "-3" fall back to
    // inSuite, while "500" gives 500.
    const int asked = rounds ? std::atoi(rounds) : 0;
    return asked > 0 ? asked : inSuite;
}

void FlipReport(const std::string& text) {
    if (std::getenv("VDLX_FLIP_ROUNDS")) std::printf("flip: %s\n", text.c_str());
}

std::vector<std::string> EventLogLines(const std::string& root) {
    std::string text = ReadHostFile(root + "/eventlog/Application.log");
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        // A last line without a newline ends with the text; at then becomes size + 1 and the loop
        // stops. A final newline adds no empty line.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        size_t tab = line.find('\t');
        lines.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
        at = end + 1;
    }
    return lines;
}

}  // namespace testkit
