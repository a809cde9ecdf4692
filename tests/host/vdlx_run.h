// Runs the vdlx program as a user would, on the test's system root.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <png.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "streamreader/vdlx_stream.h"
#include "tests/support/testkit.h"

extern char** environ;

namespace hosttest {

// The entries of a line `--list` prints after a list control ("A", "B", each quoted,
// a quote or backslash inside one escaped), as their texts.
inline std::vector<std::string> QuotedEntries(const std::string& line) {
    std::vector<std::string> entries;
    std::istringstream in(line);
    std::string entry;
    while (in >> std::quoted(entry)) {
        entries.push_back(entry);
        in.ignore(1);  // the comma
    }
    return entries;
}

struct Result {
    int status = -1;  // exit status, -1 when it did not exit normally
    std::string out, err;
};

// A run of build/bin/vdlx that was started and not yet waited for.
struct Started {
    pid_t pid = -1;
    std::string outPath, errPath, inPath;
};

// Starts build/bin/vdlx with args; VDLX_ROOT is the root, env adds or replaces
// variables (an empty value removes one); input is its standard input. What it
// writes goes to files of its own outside the root.
inline Started Start(const std::string& root, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env = {}, const std::string& input = {}) {
    static int runs = 0;
    std::string exe = testkit::BuildDir() + "/bin/vdlx";
    std::string base = ::testing::TempDir();
    if (base.empty() || base.back() != '/') base += '/';
    std::string files = base + "vdlx-run-" + std::to_string(getpid()) + "-" + std::to_string(++runs);
    Started run{-1, files + "-out", files + "-err", files + "-in"};
    {
        int in = open(run.inPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bool written = in >= 0 && write(in, input.data(), input.size()) == ssize_t(input.size());
        if (in >= 0) close(in);
        if (!written) return run;
    }
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        size_t eq = kv.find('=');
        if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (auto* machine : {"VDLX_ADMIN", "VDLX_USER", "VDLX_ACP", "VDLX_LCID", "VDLX_OS_VERSION"}) vars.erase(machine);
    vars["VDLX_ROOT"] = root;
    for (auto& [k, v] : env) {
        if (v.empty())
            vars.erase(k);
        else
            vars[k] = v;
    }
    std::vector<std::string> envStrings, argStrings = {exe};
    for (auto& [k, v] : vars) envStrings.push_back(k + "=" + v);
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argStrings) argv.push_back(a.data());
    for (auto& e : envStrings) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    run.pid = fork();
    if (run.pid == 0) {
        int out = open(run.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(run.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open(run.inPath.c_str(), O_RDONLY);
        if (out < 0 || err < 0 || in < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(exe.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    return run;
}

// Waits for a started run and collects what it wrote.
inline Result Finish(const Started& run) {
    Result r;
    int status = 0;
    if (run.pid > 0 && waitpid(run.pid, &status, 0) == run.pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    r.out = testkit::ReadHostFile(run.outPath);
    r.err = testkit::ReadHostFile(run.errPath);
    unlink(run.outPath.c_str());
    unlink(run.errPath.c_str());
    unlink(run.inPath.c_str());
    return r;
}

// Runs build/bin/vdlx for at most seconds: a run still going then is ended and answers
// status -1, so that a run that would never end fails its test instead of hanging it.
inline Result RunWithin(int seconds, const std::string& root, const std::vector<std::string>& args) {
    const Started run = Start(root, args);
    for (int waited = 0; run.pid > 0 && waited < seconds * 20; ++waited) {
        siginfo_t info{};
        if (waitid(P_PID, id_t(run.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == run.pid) break;
        usleep(50000);
    }
    siginfo_t info{};
    if (run.pid > 0 && (waitid(P_PID, id_t(run.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != run.pid))
        kill(run.pid, SIGKILL);
    return Finish(run);
}

// Runs build/bin/vdlx to its end (see Start).
inline Result Run(const std::string& root, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env = {}, const std::string& input = {}) {
    return Finish(Start(root, args, env, input));
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Kills a started run the moment `now` holds (asked again and again while the run
// goes); false when the run ended before it did. The run is still to be finished.
inline bool KillWhen(const Started& run, const std::function<bool()>& now) {
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, id_t(run.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == run.pid)
            return false;
        if (now()) {
            kill(run.pid, SIGKILL);
            return true;
        }
    }
}

// Machines made as copies of one where the driver is installed (base_), for runs that
// are killed part-way: each copy starts from the same files.
class MachineCopiesTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        base_ = root_ + "/base";
        std::filesystem::create_directories(base_);
        ASSERT_EQ(hosttest::Run(base_, {"driver", "install"}).status, 0);
    }
    // A fresh copy of the base machine.
    std::string Machine(const std::string& name) {
        const std::string machine = root_ + "/" + name;
        std::filesystem::copy(base_, machine, std::filesystem::copy_options::recursive);
        return machine;
    }

    std::string base_;
};

// The printer's DEVMODE at a level (2: what the user gets, 9: the user's own) as an
// outside program reads it, "" when there is none.
inline std::string PrinterDevmode(const std::string& printer, DWORD level) {
    std::u16string name(printer.begin(), printer.end());
    HANDLE h = nullptr;
    if (!OpenPrinterW(name.data(), &h, nullptr)) return "<no printer>";
    DWORD needed = 0;
    GetPrinterW(h, level, nullptr, 0, &needed);
    std::vector<uint64_t> block((needed + 7) / 8 + 1);
    std::string dm;
    if (GetPrinterW(h, level, reinterpret_cast<LPBYTE>(block.data()), needed, &needed)) {
        const DEVMODEW* p = level == 2 ? reinterpret_cast<PRINTER_INFO_2W*>(block.data())->pDevMode
                                       : reinterpret_cast<PRINTER_INFO_9W*>(block.data())->pDevMode;
        if (p) dm.assign(reinterpret_cast<const char*>(p), size_t(p->dmSize) + p->dmDriverExtra);
    }
    ClosePrinter(h);
    return dm;
}

// A printer's text datum as the spooler keeps it ("" when the printer or the datum is missing).
inline std::string PrinterText(const char16_t* printer, const char16_t* name) {
    HANDLE h = nullptr;
    WCHAR data[260] = {};
    DWORD type = 0, needed = 0;
    if (OpenPrinterW(const_cast<LPWSTR>(printer), &h, nullptr)) {
        GetPrinterDataW(h, const_cast<LPWSTR>(name), &type, reinterpret_cast<BYTE*>(data), sizeof data - sizeof(WCHAR),
                        &needed);
        ClosePrinter(h);
    }
    return testkit::Utf8(data);
}

// Puts bytes (null: none) in place of a printer's DEVMODE in the spooler's store of the
// root, as a store broken or emptied outside the spooler leaves it; fold is the
// printer's name as the store folds it (upper case).
inline void StoreDevmode(const std::string& root, const std::string& fold, const std::string* bytes) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((root + "/system.db").c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE spl_printer SET devmode = ?1 WHERE fold = ?2", -1, &q, nullptr),
              SQLITE_OK);
    if (bytes)
        sqlite3_bind_blob(q, 1, bytes->data(), int(bytes->size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(q, 1);
    sqlite3_bind_text(q, 2, fold.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(q), SQLITE_DONE);
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_finalize(q);
    sqlite3_close(db);
}

// Puts bytes in place of the user's own DEVMODE of a printer in the spooler's store of
// the root (the user must have one: a sheet closed with OK gives it); fold as above.
inline void StoreUserDevmode(const std::string& root, const std::string& fold, const std::string& bytes) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((root + "/system.db").c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "UPDATE spl_user_devmode SET devmode = ?1 WHERE printer = "
                                 "(SELECT id FROM spl_printer WHERE fold = ?2)",
                                 -1, &q, nullptr),
              SQLITE_OK);
    sqlite3_bind_blob(q, 1, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(q, 2, fold.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(q), SQLITE_DONE);
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_finalize(q);
    sqlite3_close(db);
}

// A value of an INI file (a Windows path) as the profile calls read it, "" when it has none.
inline std::string IniValue(const std::u16string& file, const std::string& section, const std::string& key) {
    WCHAR out[260] = {};
    GetPrivateProfileStringW(testkit::Utf16(section).c_str(), testkit::Utf16(key).c_str(), u"", out, 260, file.c_str());
    return testkit::Utf8(out);
}

// A value of the printers' settings INIs in the settings folder C:\_vdlx (hostFolder: where
// that folder lies on this machine): the first INI that has it, "" when none has.
inline std::string SettingsIniValue(const std::string& hostFolder, const std::string& section,
                                    const std::string& key) {
    for (const auto& entry : std::filesystem::directory_iterator(hostFolder)) {
        if (entry.path().extension() != ".ini") continue;
        std::string value =
            IniValue(u"C:\\_vdlx\\" + testkit::Utf16(entry.path().filename().string()), section, key);
        if (!value.empty()) return value;
    }
    return "";
}

// A root where a user has installed the driver and added one printer (vdlx printer add
// with the given arguments), before the test's own runs; the machine profile is the one
// vdlx wrote, so the test is the same user as its runs.
class PrinterTest : public testkit::RootTest {
protected:
    explicit PrinterTest(std::vector<std::string> addArgs) : addArgs_(std::move(addArgs)) {}
    void SetUp() override {
        RootTest::SetUp();
        ASSERT_EQ(Vdlx({"driver", "install"}).status, 0);
        std::vector<std::string> add = {"printer", "add"};
        add.insert(add.end(), addArgs_.begin(), addArgs_.end());
        ASSERT_EQ(Vdlx(add).status, 0);
        plattest::ResetProfile();
    }
    Result Vdlx(const std::vector<std::string>& args) { return hosttest::Run(root_, args); }

private:
    std::vector<std::string> addArgs_;
};

struct Picture {
    png_uint_32 width = 0, height = 0;
    std::vector<png_byte> rgb;
};

// A printed stream file, decoded; the test fails when it does not decode.
inline vdlxstream::Stream ReadStream(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    vdlxstream::Stream s;
    vdlxstream::Error e;
    EXPECT_TRUE(vdlxstream::Decode(bytes, &s, &e)) << path << " at " << e.offset << ": " << e.message;
    return s;
}

// The job header of a printed stream file, "" when the file holds none.
inline std::string PrintedJobHeader(const std::string& path) {
    const vdlxstream::Stream s = ReadStream(path);
    return s.jobText.empty() ? std::string() : s.jobText.at(0);
}

// Decodes a PNG file to 8-bit RGB; false when it is no readable PNG.
inline bool ReadPng(const std::string& path, Picture* out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out->rgb.resize(PNG_IMAGE_SIZE(image));
    out->width = image.width;
    out->height = image.height;
    bool ok = png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

}  // namespace hosttest
