// The host's spooler work: driver installation and printer administration,
// all through the spooler calls of the platform.
#include "host/spool_admin.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/host.h"
#include "host/print/print_dc.h"
#include "platform/vdlxplat.h"
#include "settingsapi/vdlxexc_conflict.h"

namespace host {

namespace {

// The modules of the driver, as the build names them: graphics (the driver
// itself), interface (the config module), then its dependent modules: the settings
// module, the device-status library, the UI resource modules of the display languages
// and the language-neutral resource module, the help resource module,
// the job-control module, the stream-consumer module, the bidirectional provider and
// the terminal-services module.
constexpr const char* kDriverModule = "vdlxgr.dll";
constexpr const char* kConfigModule = "vdlxui.dll";
// InstallDriver uses this list three times: each module has to stand in the library folder before
// the first copy, is copied into the driver folder, and is named in the dependent files of the
// registration. A name added here therefore becomes a requirement of each install.
constexpr const char* kDependentModules[] = {"vdlxexc.dll",  "NOLWAd64.dll", "VDLXUIUS.dll", "VDLXUIGM.dll",
                                             "VDLXCIXX.dll", "VDLXHPUS.dll", "Jarlo64.dll",  "Kepla.dll",
                                             "Solva64.dll",  "Trume.dll"};
// The remote-configuration module of the system folder and the registry switch with
// which its installer turns it on.
constexpr char kRemoteConfigModule[] = "VARIDAD.dll";
constexpr char16_t kRemoteConfigKey[] = u"Software\\QUARN\\Zuru Ruroduv Ozerid";
constexpr char16_t kRemoteConfigSwitch[] = u"POSKA_FLG";
// The help file of the demo driver's printers: the help resource module is the
// file of this name with the extension "dll".
constexpr char kDemoHelpFile[] = "VDLXHPUS.HLP";
// AddPrinter looks for this value without regard to case, both among the caller's data and in the
// printer itself. It spells the same name once more as narrow text when it adds the value, so the
// two spellings must stay in step.
constexpr char16_t kHelpFileValue[] = u"HelpFileName";
// Stands in for the model description when the build ships none.
constexpr const char* kPlaceholderModel = "vdlxdemo.vdm";

std::u16string W(const std::string& s) { return Wide(s); }
std::string U(std::u16string_view s) { return Utf8(s); }

// stat follows links, so a link to a regular file counts as a file. A path that cannot be examined
// for whatever reason answers false, the same as one that is not there.
bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ExeDir() {
    char buf[4096];
    // readlink writes no terminating 0, so the string is built from the returned length. A program
    // at /opt/vdlx/bin/vdlx gives "/opt/vdlx/bin"; if the link cannot be read, the paths built
    // from the result start at the current folder.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, size_t(n));
    return p.substr(0, p.rfind('/'));
}

// For a path without a slash rfind gives npos, and npos + 1 wraps to 0, so a bare file name comes
// back whole.
std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Writes bytes as a whole file in one step: a process that loads it, now or after
// a failed or killed install, finds the old file or the complete new one.
bool WriteWhole(const std::string& path, const std::string& bytes) {
    // A false answer leaves the reason in the last error, which the callers put into their message
    // at once; a call placed between the two could replace it.
    return PlatWriteWholeFile(path.c_str(), bytes.data(), bytes.size());
}

// An empty file is a success with empty bytes. Only a file that cannot be opened or a read that
// breaks gives false.
bool ReadWhole(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// A model description is statements: its first line with text starts with '*'.
bool LooksLikeModel(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // The three bytes of a UTF-8 byte order mark are in the set of characters to skip, next to
        // blanks and the CR of a CRLF line. A first line of the mark followed by "*" thus gives at
        // = 3 and passes the test.
        size_t at = line.find_first_not_of(" \t\r\xEF\xBB\xBF");
        // Blank lines do not decide; the loop goes on to the first line that holds something else,
        // and that one line settles the answer.
        if (at == std::string::npos) continue;
        return line[at] == '*';
    }
    // Reached for a file that has no line with text, and for one that cannot be opened.
    return false;
}

// Neither hidden entries nor subfolders are taken, and a folder that cannot be opened gives an
// empty list, the same as an empty one.
std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> out;
    DIR* d = opendir(dir.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        std::string path = dir + "/" + e->d_name;
        if (e->d_name[0] != '.' && IsFile(path)) out.push_back(path);
    }
    closedir(d);
    // readdir gives entries in no fixed order. Sorting makes InstallDriver's choice of the first
    // file that looks like a model the same on each machine.
    std::sort(out.begin(), out.end());
    return out;
}

// The models folder two levels above the program's own folder comes first, then the one of the
// source tree if the build defines it. An empty answer is not an error: InstallDriver goes on
// without data files and, if no model was given, writes a placeholder.
std::string DefaultModelsDir() {
    std::string beside = ExeDir() + "/../../models";
    if (IsDir(beside)) return beside;
#ifdef VDLX_SOURCE_DIR
    if (IsDir(std::string(VDLX_SOURCE_DIR) + "/models")) return std::string(VDLX_SOURCE_DIR) + "/models";
#endif
    return "";
}

// The version-3 driver folder: Windows path and host path (created).
bool DriverFolder(std::u16string* win, std::string* hostPath) {
    // The first call only asks for the size. It is in bytes, so half of it in WCHARs holds the
    // path, and the one more keeps the buffer from being empty when the size stays 0.
    DWORD needed = 0;
    GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed);
    std::vector<WCHAR> buf(needed / 2 + 1);
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(buf.data()), needed, &needed))
        return false;
    *win = std::u16string(buf.data()) + u"\\3";
    if (!HostPath(*win, hostPath)) return false;
    // The error code is there to keep create_directories from throwing and is not looked at:
    // whether the folder exists afterwards is what decides, and that also covers a folder that was
    // there before.
    std::error_code ec;
    std::filesystem::create_directories(*hostPath, ec);
    return IsDir(*hostPath);
}

// Bytes past the end are left out, so the last line of a dump may be short: three bytes 01 ab 03
// asked for as 16 give "01 ab 03". The buffer of four holds a blank, two digits and the
// terminating 0.
std::string Hex(const std::string& bytes, size_t from, size_t count) {
    std::string out;
    char b[4];
    for (size_t i = from; i < from + count && i < bytes.size(); ++i) {
        snprintf(b, sizeof b, "%s%02x", i == from ? "" : " ", uint8_t(bytes[i]));
        out += b;
    }
    return out;
}

const char* TypeName(DWORD type) {
    switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    default: return "REG_?";
    }
}

// The value of one printer-data entry as text; binary data as hex lines.
std::string ValueText(DWORD type, const std::string& bytes) {
    char buf[64];
    // A REG_DWORD whose data is not exactly four bytes is not read as a number; it falls through
    // to the hex lines below, which show what is really stored.
    if (type == REG_DWORD && bytes.size() == 4) {
        uint32_t v;
        std::memcpy(&v, bytes.data(), 4);
        snprintf(buf, sizeof buf, "%u (0x%08x)", v, v);
        return buf;
    }
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // Halving the byte count drops an odd last byte. The copy goes through memcpy since the
        // bytes of a std::string need not be aligned for char16_t. The zeros at the end are then
        // taken off, while a 0 inside the text stays.
        std::u16string s(bytes.size() / 2, u'\0');
        std::memcpy(s.data(), bytes.data(), s.size() * 2);
        while (!s.empty() && s.back() == 0) s.pop_back();
        return "\"" + U(s) + "\"";
    }
    snprintf(buf, sizeof buf, "%zu bytes", bytes.size());
    std::string out = buf;
    // Each line covers 16 bytes: for 20 bytes the loop runs at 0 and at 16 and gives one line of
    // 16 and one of 4. Empty data shows only "0 bytes".
    for (size_t at = 0; at < bytes.size(); at += 16) out += "\n      " + Hex(bytes, at, 16);
    return out;
}

std::string AttributeText(DWORD a) {
    char buf[16];
    // The hex value comes first so that bits without a word below can still be seen.
    snprintf(buf, sizeof buf, "0x%08x", a);
    std::string out = buf;
    if (a & PRINTER_ATTRIBUTE_LOCAL) out += " local";
    if (a & PRINTER_ATTRIBUTE_NETWORK) out += " network";
    if (a & PRINTER_ATTRIBUTE_ENABLE_BIDI) out += " bidi";
    if (a & PRINTER_ATTRIBUTE_SHARED) out += " shared";
    return out;
}

std::string Str(LPCWSTR s) { return s ? U(s) : std::string(); }

}  // namespace

// The error is set only when the open fails, so callers test h first and then read error. Those
// that only read the printer pass an access of 0; removing and renaming pass PRINTER_ALL_ACCESS.
// The name is copied because the call takes a pointer to text it may write.
Printer::Printer(const std::string& name, DWORD access) {
    std::u16string n = W(name);
    PRINTER_DEFAULTSW d{nullptr, nullptr, access};
    if (!OpenPrinterW(n.data(), &h, &d)) error = GetLastError();
}

Printer::~Printer() {
    if (h) ClosePrinter(h);
}

// The strings and the DEVMODE that the returned structure points to lie in the same block, so the
// block must outlive each pointer taken from it. An empty block means failure, and only then is
// *err written.
std::vector<BYTE> PrinterInfo(HANDLE h, DWORD level, DWORD* err) {
    DWORD needed = 0;
    GetPrinterW(h, level, nullptr, 0, &needed);
    std::vector<BYTE> block(needed);
    // The data may grow between the two calls, in which case the second one fails. The block is
    // then cleared so that no caller reads a half-filled structure.
    if (!needed || !GetPrinterW(h, level, block.data(), needed, &needed)) {
        *err = GetLastError();
        block.clear();
    }
    return block;
}

// Each answer carries the number of the error, also where words are found for it, so a message can
// be traced back to the call that failed.
std::string ErrorText(DWORD error) {
    const char* text;
    switch (error) {
    case ERROR_FILE_NOT_FOUND: text = "not found"; break;
    case ERROR_PATH_NOT_FOUND: text = "the folder is not there"; break;
    case ERROR_ACCESS_DENIED: text = "access denied: this needs an administrator"; break;
    case ERROR_INVALID_HANDLE: text = "the handle is not valid"; break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: text = "out of memory"; break;
    case ERROR_INVALID_DATA: text = "the data is not valid"; break;
    case ERROR_SHARING_VIOLATION: text = "the file is in use by another program"; break;
    case ERROR_NOT_SUPPORTED: text = "not supported"; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: text = "it exists already"; break;
    case ERROR_INVALID_PARAMETER: text = "invalid parameter"; break;
    case ERROR_DISK_FULL: text = "the disk is full"; break;
    case ERROR_INSUFFICIENT_BUFFER: text = "the buffer is too small"; break;
    case ERROR_INVALID_NAME: text = "invalid name"; break;
    case ERROR_MOD_NOT_FOUND: text = "a module it needs is not there"; break;
    case ERROR_PROC_NOT_FOUND: text = "the module lacks a function it needs"; break;
    case ERROR_DIRECTORY: text = "a folder, not a file"; break;
    case ERROR_CANT_RESOLVE_FILENAME:
    case ERROR_STOPPED_ON_SYMLINK:
    case ERROR_CANT_ACCESS_FILE:
        // The driver's report names the entry it refused.
        if (const std::string refused = RefusalWords(); !refused.empty())
            return refused + " (error " + std::to_string(error) + ")";
        // These words serve when no refusal was recorded in this process: the error code then
        // tells what kind of entry was in the way, but not which one.
        text = error == ERROR_CANT_ACCESS_FILE ? "the file cannot be accessed"
               : error == ERROR_STOPPED_ON_SYMLINK
                   ? "a link stands where the driver keeps a folder or file of its settings (the Application event "
                     "log names it)"
                   : "a link stands where a folder or file of the driver belongs";
        break;
    case ERROR_FILE_INVALID: text = "a file the driver reads is empty or not valid"; break;
    case ERROR_RESOURCE_DATA_NOT_FOUND: text = "a module of the driver lacks a resource it needs"; break;
    case ERROR_CANTOPEN: text = "the system database cannot be opened"; break;
    case ERROR_CANTREAD: text = "the system database cannot be read"; break;
    case ERROR_CANTWRITE: text = "the system database cannot be written"; break;
    case ERROR_UNKNOWN_PRINTER_DRIVER: text = "unknown printer driver (install it with 'vdlx driver install')"; break;
    case ERROR_INVALID_PRINTER_NAME: text = "no printer of that name (see `vdlx printer list`)"; break;
    case ERROR_PRINTER_ALREADY_EXISTS: text = "a printer of that name exists already"; break;
    case ERROR_INVALID_ENVIRONMENT: text = "invalid environment"; break;
    default: return "Windows error " + std::to_string(error) + " (a failure this program has no words for)";
    }
    return std::string(text) + " (error " + std::to_string(error) + ")";
}

std::string NoPrinter(const std::string& name) {
    return "no printer named '" + Printable(name) + "' (see `vdlx printer list`)";
}

// The purpose goes straight after the closing quote of the name, so it brings its own leading
// blank, as in " to remove it". An unknown name gets the plain message without the purpose.
std::string OpenFailure(const std::string& name, DWORD error, const std::string& purpose) {
    if (error == ERROR_INVALID_PRINTER_NAME) return NoPrinter(name);
    return "cannot open printer \"" + name + "\"" + purpose + ": " + ErrorText(error);
}

// The text is split at its first colon, so a value may hold colons itself: "sz:a:b" stores "a:b".
// *type is written only on success, but *bytes may already hold the leading bytes of a hex value
// that turns out bad, so it must not be used after false.
bool ParseDataValue(const std::string& text, DWORD* type, std::string* bytes) {
    size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    std::string kind = text.substr(0, colon), value = text.substr(colon + 1);
    if (kind == "dword") {
        char* end = nullptr;
        // strtoul sets errno on overflow and does not clear it on success, so an error left by an
        // earlier call would otherwise reject a good number.
        errno = 0;
        // Base 0 lets the prefix choose: "0x10" is 16, "010" is 8 and "10" is 10. The test below
        // refuses an empty value, characters left after the number and whatever does not fit in 32
        // bits.
        unsigned long v = strtoul(value.c_str(), &end, 0);
        if (value.empty() || *end || errno || v > 0xFFFFFFFFul) return false;
        uint32_t d = uint32_t(v);
        *type = REG_DWORD;
        bytes->assign(reinterpret_cast<const char*>(&d), 4);
        return true;
    }
    if (kind == "sz") {
        std::u16string w = W(value);
        *type = REG_SZ;
        // The terminating 0 is stored with the text, as registry strings are kept: "sz:AB" becomes
        // three units, 6 bytes.
        bytes->assign(reinterpret_cast<const char*>(w.c_str()), (w.size() + 1) * 2);
        return true;
    }
    if (kind == "hex") {
        // Two digits make a byte, so an odd count is refused. "hex:" with nothing after it is
        // accepted and gives a binary value of no bytes.
        if (value.size() % 2) return false;
        bytes->clear();
        for (size_t i = 0; i < value.size(); i += 2) {
            // Both characters are checked before stoi sees them, because stoi would accept a sign
            // or a blank, such as "+1", and throws on text that is no number.
            if (!isxdigit(uint8_t(value[i])) || !isxdigit(uint8_t(value[i + 1]))) return false;
            bytes->push_back(char(std::stoi(value.substr(i, 2), nullptr, 16)));
        }
        *type = REG_BINARY;
        return true;
    }
    return false;
}

// The order matters: sources are checked first, then files are copied, and the driver is
// registered last, so a registration never names files that this run failed to copy. A failure
// part-way leaves the files written so far in the folder and returns the reason; "" is success.
std::string InstallDriver(const DriverInstall& how) {
    std::string lib = how.libDir.empty() ? ExeDir() + "/../lib" : how.libDir;
    std::vector<std::string> modules = {kDriverModule, kConfigModule};
    modules.insert(modules.end(), std::begin(kDependentModules), std::end(kDependentModules));
    // The whole list is checked before the first write, so an incomplete build changes nothing in
    // the driver folder.
    for (auto& m : modules)
        if (!IsFile(lib + "/" + m)) return "missing " + m + " in " + lib + " (build the project first)";

    // The data files: the model description and whatever else models/ holds.
    std::string modelsDir = how.modelsDir.empty() ? DefaultModelsDir() : how.modelsDir;
    std::vector<std::string> dataFiles = modelsDir.empty() ? std::vector<std::string>() : FilesIn(modelsDir);
    // The folder's build script is the project's, not the driver's.
    std::erase_if(dataFiles, [](const std::string& f) {
        const std::string name = BaseName(f);
        return name == "CMakeLists.txt" || (name.size() > 6 && name.compare(name.size() - 6, 6, ".cmake") == 0);
    });
    // A model given by the caller only has to exist; its content is not examined. Without one, the
    // first data file in name order that LooksLikeModel accepts is taken, and if none is, the name
    // stays empty and leads to the placeholder below.
    std::string model = how.model;
    if (!model.empty() && !IsFile(model)) return "no model description at " + model;
    if (model.empty()) {
        for (auto& f : dataFiles)
            if (LooksLikeModel(f)) {
                model = f;
                break;
            }
    }

    std::u16string folderWin;
    std::string folder;
    if (!DriverFolder(&folderWin, &folder)) return "cannot reach the driver folder of the system root";
    printf("installing driver \"%s\" into %s\n", how.name.c_str(), U(folderWin).c_str());
    std::vector<std::string> copies = modules;
    for (auto& f : dataFiles) copies.push_back(f);
    // A model from elsewhere is not among the data files and has to be added to the copies; one
    // from the models folder is there already and would be copied twice.
    if (!model.empty() && std::find(dataFiles.begin(), dataFiles.end(), model) == dataFiles.end())
        copies.push_back(model);
    for (auto& c : copies) {
        std::string from = c.find('/') == std::string::npos ? lib + "/" + c : c;
        std::string bytes;
        if (!ReadWhole(from, &bytes)) return "cannot read " + from;
        if (!WriteWhole(folder + "/" + BaseName(from), bytes))
            return "cannot write " + BaseName(from) + " into " + folder + ": " + ErrorText(GetLastError());
        printf("  %s\n", BaseName(from).c_str());
    }
    std::string modelName = model.empty() ? kPlaceholderModel : BaseName(model);
    // The registration needs a data file that exists, so one is written under the placeholder's
    // name. modelName holds that name already and is used for the file, for pDataFile and in the
    // closing message.
    if (model.empty()) {
        if (!WriteWhole(folder + "/" + modelName, "*% VDLX demo printer: this build ships no model description.\r\n"))
            return "cannot write " + modelName + " into " + folder + ": " + ErrorText(GetLastError());
        printf("  %s (placeholder: no model description in the build)\n", modelName.c_str());
    }

    // The driver's help file, which the driver's set-up names in each printer's data:
    // its texts are those of the help resource module of the same name.
    if (!IsFile(folder + "/" + kDemoHelpFile) &&
        !WriteWhole(folder + "/" + kDemoHelpFile, "VDLX driver help: the texts are those of VDLXHPUS.dll.\r\n"))
        return std::string("cannot write ") + kDemoHelpFile + " into " + folder + ": " + ErrorText(GetLastError());

    // Register it; paths inside the version folder.
    auto inFolder = [&](const std::string& file) { return folderWin + u"\\" + W(file); };
    // The files were copied through host paths, but the spooler is given Windows paths, so these
    // are built from folderWin. The structure below keeps only pointers into these strings, so
    // they must live until AddPrinterDriverExW returns.
    std::u16string name = W(how.name), driverPath = inFolder(kDriverModule), config = inFolder(kConfigModule),
                   data = inFolder(modelName), help = inFolder(kDemoHelpFile), datatype = u"RAW",
                   env = u"Windows x64";
    // The list is a multi-string: each path ends with a 0 and one more 0 ends the list, so two
    // files look like "a", 0, "b", 0, 0. The model is left out because it is registered as the
    // data file.
    std::u16string deps;
    for (auto* m : kDependentModules) deps += inFolder(m) + u'\0';
    for (auto& f : dataFiles)
        if (f != model) deps += inFolder(BaseName(f)) + u'\0';
    deps += u'\0';
    DRIVER_INFO_3W di{};
    di.cVersion = 3;
    di.pName = name.data();
    di.pEnvironment = env.data();
    di.pDriverPath = driverPath.data();
    di.pDataFile = data.data();
    di.pConfigFile = config.data();
    di.pHelpFile = help.data();
    di.pDependentFiles = deps.data();
    di.pDefaultDataType = datatype.data();
    if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&di), APD_COPY_NEW_FILES))
        return "cannot register the driver: " + ErrorText(GetLastError());
    printf("driver \"%s\" installed (model description %s)\n", how.name.c_str(), modelName.c_str());
    // The driver stays registered if this last step fails. The resolved lib is passed, not
    // how.libDir, since InstallRemoteConfig does not replace an empty folder with the default.
    return how.remoteConfig ? InstallRemoteConfig(lib) : "";
}

// The module is copied before the registry switch is set, so a failed copy never leaves the switch
// turned on by this run. An error after the copy leaves the module in the system folder with the
// switch as it was.
std::string InstallRemoteConfig(const std::string& libDir) {
    WCHAR system[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    // When the buffer is too small GetSystemDirectoryW returns the size it needs, not a length
    // written. A value of MAX_PATH or more must therefore not be used as the length of the string.
    if (n == 0 || n >= MAX_PATH) return "cannot find the system folder";
    const std::u16string folder(system, n);
    std::u16string modulePath;
    if (std::string failure = CopyModuleIn(libDir + "/" + kRemoteConfigModule, folder, &modulePath); !failure.empty())
        return failure;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRemoteConfigKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return "cannot switch the remote configuration on (administrator needed)";
    const DWORD on = 1;
    const LSTATUS rc =
        RegSetValueExW(key, kRemoteConfigSwitch, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    // The key is closed before the result is tested, so both outcomes release it.
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return "cannot switch the remote configuration on";
    printf("remote configuration module %s installed\n", U(modulePath).c_str());
    return "";
}

// *modulePath receives the Windows path whether the file was written now or was there with the
// same content; on failure it is not touched.
std::string CopyModuleIn(const std::string& from, const std::u16string& folder, std::u16string* modulePath) {
    const std::string name = BaseName(from);
    std::string hostFolder;
    if (!HostPath(folder, &hostFolder)) return "cannot reach " + U(folder);
    const std::string to = hostFolder + "/" + name;
    std::string fresh, installed;
    if (!ReadWhole(from, &fresh)) return "cannot read " + from;
    // The installed file is replaced only when it is absent, unreadable or different in content.
    // Running the install again with the same build therefore leaves the module as it stands,
    // without a write that a locked file could refuse.
    if (!IsFile(to) || !ReadWhole(to, &installed) || installed != fresh) {
        std::error_code ec;
        std::filesystem::create_directories(hostFolder, ec);
        if (!WriteWhole(to, fresh)) return "cannot write " + name + " into " + U(folder) + ": " + ErrorText(GetLastError());
    }
    *modulePath = folder + u"\\" + W(name);
    return "";
}

// A library in the build's folder wins and is brought into the system folder. If the build has
// none, one already installed there is accepted as it is; only when both are missing is it a
// failure.
std::string InstallStatusLibrary(const std::string& libDir, std::u16string* modulePath) {
    constexpr char kStatusLibrary[] = "NOLWAd64.dll";
    std::string from = (libDir.empty() ? ExeDir() + "/../lib" : libDir) + "/" + kStatusLibrary;
    WCHAR system[MAX_PATH];
    UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return "cannot find the system folder";
    const std::u16string folder(system, n);
    if (IsFile(from)) return CopyModuleIn(from, folder, modulePath);
    std::string hostFolder;
    if (!HostPath(folder, &hostFolder)) return "cannot reach the system folder";
    if (!IsFile(hostFolder + "/" + kStatusLibrary))
        return "no " + std::string(kStatusLibrary) + " in " + U(folder) + " nor in " + from.substr(0, from.rfind('/')) +
               " (build the project first)";
    *modulePath = folder + u"\\" + W(kStatusLibrary);
    return "";
}

// Clashing names and a model that does not compile are refused before the spooler is asked, so
// these failures leave no printer behind. Once AddPrinterW has succeeded the printer stays, and a
// returned text then tells of unfinished work. A caller cannot take a non-empty answer to mean
// that no printer was added.
std::string AddPrinter(const PrinterAdd& how) {
    std::u16string name = W(how.name), driver = W(how.driver), server = W(how.server), port = W(how.port),
                   comment = W(how.comment);
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = name.data();
    pi.pServerName = server.empty() ? nullptr : server.data();
    pi.pDriverName = driver.data();
    pi.pPortName = port.data();
    pi.pComment = comment.empty() ? nullptr : comment.data();
    pi.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
    pi.pDatatype = const_cast<LPWSTR>(u"RAW");
    pi.Attributes = PRINTER_ATTRIBUTE_QUEUED | (how.bidi ? PRINTER_ATTRIBUTE_ENABLE_BIDI : 0);
    pi.Priority = 1;
    pi.DefaultPriority = 1;
    if (std::string clash = SectionClash(how.name); !clash.empty())
        return "cannot add printer \"" + how.name + "\": " + clash;
    // A printer whose model description does not compile as printing needs it would
    // open no settings and print nothing: it is not added.
    if (std::string problem = DriverModelProblem(how.driver); !problem.empty())
        return "cannot add printer \"" + how.name + "\": its model description does not compile: " + problem;
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    if (!h) {
        // The error is saved first because building the message runs other code that could change
        // the last error.
        const DWORD error = GetLastError();
        // The spooler answers a name it does not take with the error of a name it does not know.
        if (error == ERROR_INVALID_PRINTER_NAME)
            return "cannot add printer \"" + how.name + "\": not a name the spooler takes (1 to 220 characters, none " +
                   "of them \",\", \"\\\" or \"!\") (error " + std::to_string(error) + ")";
        return "cannot add printer \"" + how.name + "\": " + ErrorText(error);
    }
    std::string failure;
    // A printer of the demo driver names its help resource module, unless the
    // caller gives the value. The driver's set-up names it in a local printer's data
    // as the printer is added; a connection, or a printer of a driver registered
    // without its help file, gets it here.
    std::vector<PrinterAdd::Data> data = how.data;
    const bool named = std::any_of(data.begin(), data.end(), [](const PrinterAdd::Data& d) {
        return lstrcmpiW(W(d.name).c_str(), kHelpFileValue) == 0;
    });
    // Asking with no buffer tells whether the value is there: ERROR_MORE_DATA means that data
    // exists and did not fit into zero bytes. A value the driver wrote during the add is thus
    // found and left alone.
    DWORD type = 0, needed = 0;
    const bool written = GetPrinterDataW(h, const_cast<LPWSTR>(kHelpFileValue), &type, nullptr, 0, &needed) ==
                         ERROR_MORE_DATA;
    if (how.driver == kDemoDriver && !named && !written) {
        PrinterAdd::Data help{"HelpFileName", REG_SZ, {}};
        // Going through ParseDataValue gives the type and the terminated UTF-16 bytes in the same
        // form as a value typed by the caller.
        ParseDataValue(std::string("sz:") + kDemoHelpFile, &help.type, &help.bytes);
        data.push_back(help);
    }
    for (auto& d : data) {
        std::u16string value = W(d.name);
        DWORD rc = SetPrinterDataW(h, value.data(), d.type,
                                   reinterpret_cast<LPBYTE>(const_cast<char*>(d.bytes.data())), DWORD(d.bytes.size()));
        // Writing stops at the first value that fails. Those before it stay written, and the loop
        // leaves by break so that the handle is still closed below.
        if (rc != ERROR_SUCCESS) {
            failure = "printer added, but printer data \"" + d.name + "\" was not written: " + ErrorText(rc);
            break;
        }
    }
    // The driver keeps "VDLXSetupDone" at 0 while a printer's set-up is unfinished: a
    // step it refused (a link where it keeps files, which it reports to the event log)
    // is done at the printer's next use once it can be. A refusal met by the steps of a
    // user's own set-up around the add is unfinished work too.
    DWORD done = 1, doneType = 0, doneBytes = 0;
    if (failure.empty() &&
        ((GetPrinterDataW(h, const_cast<LPWSTR>(u"VDLXSetupDone"), &doneType, reinterpret_cast<LPBYTE>(&done),
                          sizeof done, &doneBytes) == ERROR_SUCCESS &&
          doneType == REG_DWORD && doneBytes == sizeof done && done == 0) ||
         !RefusalWords().empty()))
        failure = "printer \"" + how.name + "\" added, but the driver did not finish its set-up (" +
                  (RefusalWords().empty() ? "it refused a folder or file; the Application event log says which and why"
                                          : RefusalWords()) +
                  "); the set-up is finished at the printer's next use once that is mended";
    ClosePrinter(h);
    return failure;
}

// The temporary closes its handle at the end of the statement. Any failure to open gives false,
// not only an unknown name.
bool PrinterExists(const std::string& name) { return Printer(name, 0).h != nullptr; }

// A port that names a file gives that file: "FILE:" with a path after it, a drive path or a
// network path. Any other port, also a bare "FILE:", gives the job's spool file in the system
// folder. An empty answer means the printer or the system folder could not be read.
std::u16string PortFile(const std::string& printer, DWORD jobId) {
    Printer p(printer, 0);
    DWORD err = 0;
    const std::vector<BYTE> block = p.h ? PrinterInfo(p.h, 2, &err) : std::vector<BYTE>();
    if (block.empty()) return u"";
    const LPCWSTR named = reinterpret_cast<const PRINTER_INFO_2W*>(block.data())->pPortName;
    const std::u16string port = named ? named : u"";
    // The prefix is handed to lstrcmpiW through data(), which needs a terminating 0, so it has to
    // be a whole literal and not a part cut from a longer text.
    auto startsWith = [&](std::u16string_view prefix) {
        return port.size() >= prefix.size() && lstrcmpiW(port.substr(0, prefix.size()).c_str(), prefix.data()) == 0;
    };
    if (startsWith(u"FILE:") && port.size() > 5) return port.substr(5);
    const bool drivePath = port.size() >= 3 && port[1] == u':' && (port[2] == u'\\' || port[2] == u'/');
    if (drivePath || startsWith(u"\\\\")) return port;
    WCHAR system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return u"";
    char name[16];
    // The remainder keeps the number at five digits: job 7 gives "00007.SPL" and job 123456 gives
    // "23456.SPL".
    snprintf(name, sizeof name, "%05u.SPL", unsigned(jobId % 100000));
    return std::u16string(system, n) + u"\\spool\\PRINTERS\\" + W(name);
}

std::string ListPrinters() {
    DWORD needed = 0, count = 0, flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    EnumPrintersW(flags, nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> block(needed);
    // A size of 0 means there is nothing to list, so the second call is left out and no failure is
    // reported.
    if (needed && !EnumPrintersW(flags, nullptr, 2, block.data(), needed, &needed, &count))
        return "cannot list the printers: " + ErrorText(GetLastError());
    if (!needed) count = 0;
    WCHAR def[256] = {};
    DWORD chars = 256;
    // Without a default printer the name is made empty, so no line below gets the star.
    if (!GetDefaultPrinterW(def, &chars)) def[0] = 0;
    if (count == 0) printf("no printers (vdlx demo installs the driver and adds a demo printer)\n");
    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(block.data());
    for (DWORD i = 0; i < count; ++i) {
        bool isDefault = lstrcmpiW(pi[i].pPrinterName, def) == 0;
        std::string where = pi[i].pServerName ? "served by " + Str(pi[i].pServerName) : "local";
        if (pi[i].Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI) where += ", bidi";
        printf("%s %s  (driver \"%s\", %s)\n", isDefault ? "*" : " ", Str(pi[i].pPrinterName).c_str(),
               Str(pi[i].pDriverName).c_str(), where.c_str());
    }
    return "";
}

// The failure of "printer show" for a printer that cannot print; the model
// lines above it say why.
static std::string UnusableModel(const std::string& name) {
    return "the model description of printer \"" + name + "\" does not compile (see \"model\" above)";
}

int Capability(const std::u16string& printer, WORD index, void* output, const DEVMODEW* devmode) {
    return DeviceCapabilitiesW(printer.c_str(), nullptr, index, static_cast<LPWSTR>(output), devmode);
}

// The names lie in slots of cch characters each, and one that fills its slot has no 0, so the
// search stops at the end of the slot. With cch 64, entry 2 starts at character 128. The caller
// must keep i within the slots the buffer holds.
std::string NameAt(const std::vector<WCHAR>& names, size_t i, size_t cch) {
    const WCHAR* at = names.data() + i * cch;
    return Utf8(std::u16string_view(at, std::find(at, at + cch, u'\0') - at));
}

// Lines are printed as they are read, so a failure half-way leaves the earlier ones on the output.
// A model that does not compile is reported only through the return value at the end, after the
// data and settings have been shown.
std::string ShowPrinter(const std::string& name) {
    Printer p(name, 0);
    if (!p.h) return OpenFailure(name, p.error);
    DWORD err = 0;
    auto block = PrinterInfo(p.h, 2, &err);
    if (block.empty()) return "cannot read printer \"" + name + "\": " + ErrorText(err);
    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(block.data());
    printf("printer     %s\n", Str(pi->pPrinterName).c_str());
    printf("server      %s\n", pi->pServerName ? Str(pi->pServerName).c_str() : "(local)");
    printf("driver      %s\n", Str(pi->pDriverName).c_str());
    bool usable = false;
    printf("%s", DescribeModel(p.h, name, &usable).c_str());
    printf("port        %s\n", Str(pi->pPortName).c_str());
    if (pi->pComment) printf("comment     %s\n", Str(pi->pComment).c_str());
    printf("attributes  %s\n", AttributeText(pi->Attributes).c_str());
    if (const std::vector<BYTE> bytes = host::print::DevmodeInBlock(block, pi->pDevMode); !bytes.empty()) {
        // A DEVMODE of a short public part shows zeros for the fields it lacks.
        DEVMODEW shown{};
        std::memcpy(&shown, bytes.data(), std::min(bytes.size(), sizeof shown));
        const DEVMODEW* dm = &shown;
        // dmDeviceName may fill all its CCHDEVICENAME characters without a 0, so the search is
        // bounded by the array instead of relying on a terminator.
        std::u16string device(dm->dmDeviceName, std::find(dm->dmDeviceName, dm->dmDeviceName + CCHDEVICENAME, 0));
        printf("devmode     %u bytes (public %u, private %u): device \"%s\", paper %d, orientation %d, copies %d\n",
               unsigned(bytes.size()), dm->dmSize, dm->dmDriverExtra, U(device).c_str(), dm->dmPaperSize,
               dm->dmOrientation, dm->dmCopies);
    } else {
        printf("devmode     (none)\n");
    }

    printf("printer data:\n");
    DWORD maxName = 0, maxData = 0;
    // A call with no buffers at index 0 returns the longest name and the largest data, both in
    // bytes. One pair of buffers of those sizes then serves the whole loop.
    DWORD rc = EnumPrinterDataW(p.h, 0, nullptr, 0, &maxName, nullptr, nullptr, 0, &maxData);
    if (rc == ERROR_NO_MORE_ITEMS) {
        printf("  (none)\n");
        PrintSettings(p.h, pi->pPrinterName ? std::u16string(pi->pPrinterName) : std::u16string());
        return usable ? "" : UnusableModel(name);
    }
    if (rc != ERROR_SUCCESS) return "cannot read the printer data: " + ErrorText(rc);
    std::vector<WCHAR> valueName(maxName / 2 + 1);
    std::vector<BYTE> data(maxData + 1);
    for (DWORD i = 0;; ++i) {
        DWORD nameNeeded = 0, dataNeeded = 0, type = 0;
        rc = EnumPrinterDataW(p.h, i, valueName.data(), DWORD(valueName.size() * 2), &nameNeeded, &type, data.data(),
                              DWORD(data.size()), &dataNeeded);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS) return "cannot read the printer data: " + ErrorText(rc);
        std::string bytes(reinterpret_cast<char*>(data.data()), dataNeeded);
        // Secrets are tried first so that their bytes never reach ValueText. For a secret value
        // the answer is "(set)" or "(empty)", so an empty text can only mean that the value is not
        // a secret.
        std::string shown = SecretValueText(valueName.data(), bytes);
        if (shown.empty()) shown = ValueText(type, bytes);
        printf("  %-24s %-12s %s\n", U(valueName.data()).c_str(), TypeName(type), shown.c_str());
    }
    PrintSettings(p.h, pi->pPrinterName ? std::u16string(pi->pPrinterName) : std::u16string());
    PrintInstallState(name);
    return usable ? "" : UnusableModel(name);
}

std::string ShowDriver(const std::string& printer) {
    Printer p(printer, 0);
    if (!p.h) return OpenFailure(printer, p.error);
    DWORD needed = 0;
    GetPrinterDriverW(p.h, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> block(needed);
    if (!needed || !GetPrinterDriverW(p.h, nullptr, 3, block.data(), needed, &needed))
        return "cannot read the driver of \"" + printer + "\": " + ErrorText(GetLastError());
    auto* di = reinterpret_cast<DRIVER_INFO_3W*>(block.data());
    printf("driver      %s (%s, version %u)\n", Str(di->pName).c_str(), Str(di->pEnvironment).c_str(), di->cVersion);
    printf("  driver    %s\n", Str(di->pDriverPath).c_str());
    printf("  config    %s\n", Str(di->pConfigFile).c_str());
    printf("  model     %s\n", Str(di->pDataFile).c_str());
    // The dependent files are a multi-string: each step goes past the text and its 0, and an empty
    // text ends the list. A driver without such files may have a null pointer here, which the
    // condition also covers.
    for (LPCWSTR dep = di->pDependentFiles; dep && *dep; dep += std::u16string(dep).size() + 1)
        printf("  uses      %s\n", Str(dep).c_str());
    return "";
}

std::string RemovePrinter(const std::string& name) {
    Printer p(name, PRINTER_ALL_ACCESS);
    if (!p.h) return OpenFailure(name, p.error, " to remove it");
    if (!DeletePrinter(p.h)) return "cannot remove printer \"" + name + "\": " + ErrorText(GetLastError());
    return "";
}

namespace {

// The printer's defaults asked of its driver as the printers folder asks them (which
// also has the driver bring its files to the printer's name); false, with the last
// error set, when the driver answers none.
bool AskDriverDefaults(HANDLE printer, std::u16string name) {
    // The first call, without an output buffer, returns the size of the DEVMODE with the driver's
    // private part; 0 or less is a failure and leaves the buffer unused.
    const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
    // Elements of eight bytes give the DEVMODE a suitable alignment, and the size is rounded up to
    // whole elements: 221 bytes need 28 of them, 224 bytes.
    std::vector<uint64_t> devmode(size > 0 ? (size_t(size) + 7) / 8 : 0);
    return size > 0 && DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<PDEVMODEW>(devmode.data()),
                                           nullptr, DM_OUT_BUFFER) > 0;
}

}  // namespace

// The steps depend on their order: the clash check, the completion of an earlier rename under the
// current name, the rename in the spooler, and last the driver's move of its files. Up to the
// spooler's step a failure leaves the printer its old name; after it, a returned text means the
// printer has the new name already.
std::string RenamePrinter(const std::string& name, const std::string& newName) {
    Printer p(name, PRINTER_ALL_ACCESS);
    if (!p.h) return OpenFailure(name, p.error, " to rename it");
    DWORD err = 0;
    std::vector<BYTE> block = PrinterInfo(p.h, 2, &err);
    if (block.empty()) return "cannot read printer \"" + name + "\": " + ErrorText(err);
    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(block.data());
    const std::string refused = "cannot rename printer \"" + name + "\" to \"" + newName + "\": ";
    // The present name is passed as well, since the printer still appears in the list under it.
    // Without it, a new name that reads the same in the code page would clash with the printer
    // itself.
    if (std::string clash = SectionClash(newName, name); !clash.empty()) return refused + clash;
    // The driver finishes an earlier rename of the printer first (one a refusal or a
    // kill left part-way): it finds the printer's files by the name they were taken to
    // only while the printer still has that name. It is asked through a handle of its
    // own, since the driver keeps a handle's printer name for a moment.
    {
        // The spooler's own spelling of the name is used where there is one, and it must be read
        // before pPrinterName is pointed at the new name below.
        const std::u16string current = pi->pPrinterName ? pi->pPrinterName : W(name);
        Printer asked(name, PRINTER_ALL_ACCESS);
        if (!asked.h || !AskDriverDefaults(asked.h, current))
            return refused + "the driver cannot answer for the printer as it stands: " +
                   ErrorText(asked.h ? GetLastError() : asked.error);
    }
    std::u16string wide = W(newName);
    // The block read above is sent back with only a few members changed, so driver, port and
    // comment keep their values. The member now points into wide, which has to live until
    // SetPrinterW returns.
    pi->pPrinterName = wide.data();
    // The DEVMODE and the security stay as they are.
    pi->pDevMode = nullptr;
    pi->pSecurityDescriptor = nullptr;
    if (!SetPrinterW(p.h, 2, block.data(), 0)) return refused + ErrorText(GetLastError());
    // The driver brings its files to the new name. One that cannot do so now leaves
    // the printer its new name and brings the rest at the printer's next use: the old
    // name put back could leave the files it brought already under a name no printer
    // has.
    if (AskDriverDefaults(p.h, wide)) return "";
    return "printer \"" + name + "\" is named \"" + newName +
           "\" now, but the driver cannot bring the printer's settings to the new name yet: " +
           ErrorText(GetLastError()) + "; the printer's next use brings them once that is mended";
}

// Text in the system's ANSI code page, as the settings module's ANSI exports take it.
std::string ToAnsi(const std::u16string& text) {
    // The length -1 makes the count include the terminating 0, so a four-letter name in a
    // single-byte code page gives n = 5. Returning through c_str() drops that 0 again. Text that
    // cannot be converted at all gives "". Characters the page lacks are replaced without an
    // error, which is why AnsiPrinterName compares the way back.
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? size_t(n) : 1, '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
    return out.c_str();
}

std::u16string FromAnsi(const char* text) {
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::u16string out(n > 0 ? size_t(n) : 1, u'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
    return out.c_str();
}

std::string AnsiPrinterName(const std::string& printer, std::string* ansi) {
    const std::u16string wide = Wide(printer);
    *ansi = ToAnsi(wide);
    // A character the page lacks would reach the module as another name ('?' or its
    // nearest character): the name is what it reads back as, or it is not passed.
    if (FromAnsi(ansi->c_str()) == wide) return "";
    return "the printer name \"" + Printable(printer) + "\" cannot be passed to the settings module: the system's " +
           "ANSI code page (" + std::to_string(GetACP()) + ") cannot hold all of its characters";
}

std::string SectionClash(const std::string& name, const std::string& self) {
    // The name as the INI files read it back once written in the code page.
    auto asWritten = [](const std::u16string& text) { return FromAnsi(ToAnsi(text).c_str()); };
    const std::u16string wide = Wide(name), written = asWritten(wide), own = Wide(self);
    DWORD needed = 0, count = 0, flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &count);
    std::vector<BYTE> block(needed);
    if (!needed || !EnumPrintersW(flags, nullptr, 4, block.data(), needed, &needed, &count)) return "";
    const auto* pi = reinterpret_cast<const PRINTER_INFO_4W*>(block.data());
    for (DWORD i = 0; i < count; ++i) {
        const LPCWSTR other = pi[i].pPrinterName;
        // The printer itself, and one of the same name, which the spooler refuses.
        if (!other || lstrcmpiW(other, wide.c_str()) == 0 || (!own.empty() && lstrcmpiW(other, own.c_str()) == 0))
            continue;
        // The comparison ignores case, so names that differ only in case after the conversion
        // count as the same section.
        if (lstrcmpiW(asWritten(other).c_str(), written.c_str()) != 0) continue;
        const std::string taken = Printable(Utf8(other));
        return "its name reads \"" + Printable(Utf8(written)) + "\" in the system's ANSI code page (" +
               std::to_string(GetACP()) + "), as that of printer \"" + taken + "\" does; the driver keeps each " +
               "printer's settings under its name in that code page, so it would take over the settings of \"" + taken +
               "\" (choose a name that differs from it in a character the code page holds)";
    }
    return "";
}

// A chain of steps shares the failure text: each runs only while it is empty, so the first reason
// is the one printed. Nothing is returned, and a state that cannot be read does not make the
// caller's command fail.
void PrintInstallState(const std::string& printer) {
    printf("install state:\n");
    HMODULE module = nullptr;
    std::string failure = LoadSettingsModule(printer, &module);
    decltype(&ExcGetIniFileName) getIni = nullptr;
    if (failure.empty() && !BindExport(module, &getIni, "ExcGetIniFileName"))
        failure = "the settings module lacks ExcGetIniFileName";
    char ini[MAX_PATH] = {};
    LONG length = 0;
    std::string ansiName;
    if (failure.empty()) failure = AnsiPrinterName(printer, &ansiName);
    if (failure.empty() && getIni(ansiName.c_str(), LONG(sizeof ini), ini, &length) != 0)
        failure = "the settings INI of the printer cannot be named";
    // The exported function is not called after this point, and the path it gave is in the local
    // buffer, so the module can go before either outcome is printed.
    if (module) FreeLibrary(module);
    if (!failure.empty()) {
        printf("  (%s)\n", failure.c_str());
        return;
    }
    const std::u16string path = FromAnsi(ini), section = W(printer);
    printf("  %-24s %s\n", "settings INI", U(path).c_str());
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // On a terminal server each user's copy is made at the user's first sheet.
        printf("  (no such file yet)\n");
        return;
    }
    for (const char16_t* key : {u"DrvInstTime", u"DrvFirstInstTime", u"DrvInstType", u"DrvInstVersion",
                                u"BatchInstallDone", u"PackInstallDone"}) {
        WCHAR value[MAX_PATH] = {};
        // A missing key and an empty one both come back as the empty default and are shown as
        // "(none)".
        GetPrivateProfileStringW(section.c_str(), key, u"", value, MAX_PATH, path.c_str());
        printf("  %-24s %s\n", U(key).c_str(), value[0] ? U(value).c_str() : "(none)");
    }
}

// The printer handle is needed only to find the driver's folder, so it is closed whether or not
// the load worked. The module stays loaded on success, and the caller must release it with
// FreeLibrary.
std::string LoadSettingsModule(const std::string& printer, HMODULE* module) {
    *module = nullptr;
    std::u16string name = Wide(printer);
    HANDLE h = nullptr;
    if (!OpenPrinterW(name.data(), &h, nullptr)) return OpenFailure(printer, GetLastError());
    std::string failure = LoadSettingsModule(h, printer, module);
    ClosePrinter(h);
    return failure;
}

std::string LoadSettingsModule(HANDLE h, const std::string& printer, HMODULE* module) {
    *module = nullptr;
    // The driver folder is where the printer's graphics module stands.
    DWORD needed = 0;
    GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed);
    std::u16string dir;
    if (needed && GetPrinterDriverW(h, nullptr, 2, block.data(), needed, &needed)) {
        LPCWSTR driver = reinterpret_cast<DRIVER_INFO_2W*>(block.data())->pDriverPath;
        dir = driver ? driver : u"";
        // The text is cut after the last backslash, which is kept so that the module's name can
        // follow directly: "C:\drv\3\vdlxgr.dll" becomes "C:\drv\3\". A path without a backslash
        // becomes empty and is reported as a folder that cannot be found.
        dir.erase(dir.find_last_of(u'\\') == std::u16string::npos ? 0 : dir.find_last_of(u'\\') + 1);
    }
    if (dir.empty()) return "the driver folder of \"" + printer + "\" cannot be found";
    // The full path takes the module from this printer's own driver folder, so its exports belong
    // to the driver that the printer uses.
    std::u16string path = dir + u"vdlxexc.dll";
    *module = LoadLibraryW(path.c_str());
    if (!*module) return "cannot load " + Utf8(path) + ": " + ErrorText(::GetLastError());
    return "";
}

}  // namespace host
