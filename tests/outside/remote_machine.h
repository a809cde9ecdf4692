// The remote machine that the stand-in of the remote-configuration module answers
// from: the module in the system folder, its description "Varidad.ini" beside it and
// the remote drives below "C:\remote"; the module's call log read back.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "tests/support/testkit.h"

namespace remotetest {

inline constexpr char16_t kModule[] = u"C:\\Windows\\system32\\VARIDAD.dll";
inline constexpr char16_t kDescription[] = u"C:\\Windows\\system32\\Varidad.ini";
inline constexpr char16_t kLog[] = u"C:\\Windows\\system32\\Varidad.log";
inline constexpr char16_t kRoot[] = u"C:\\remote";

class RemoteMachine {
public:
    // The module as built copied into the system folder (or to path), the remote root
    // named.
    bool Install(const char16_t* path = kModule) const {
        std::error_code ec;
        std::filesystem::create_directories(plattest::HostPath(u"C:\\Windows\\system32"), ec);
        std::filesystem::copy_file(testkit::BuildDir() + "/lib/VARIDAD.dll", plattest::HostPath(path),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) return false;
        Put(u"Machine", u"Root", kRoot);
        return true;
    }
    // The registry switch with which the module's installer turns the component on
    // ("NEPTO_FLG" for the older module).
    static bool SwitchOn(const char16_t* value = u"POSKA_FLG") {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\QUARN\\Zuru Ruroduv Ozerid", 0, nullptr, 0, KEY_SET_VALUE,
                            nullptr, &key, nullptr) != ERROR_SUCCESS)
            return false;
        DWORD on = 1;
        bool set = RegSetValueExW(key, value, 0, REG_DWORD, reinterpret_cast<BYTE*>(&on), 4) == ERROR_SUCCESS;
        RegCloseKey(key);
        return set;
    }
    void Put(const std::u16string& section, const std::u16string& key, const std::u16string& value) const {
        WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), kDescription);
    }
    // The printer shown for the remote machine: its server type and remote name.
    void Printer(const std::u16string& local, int type, const std::u16string& remote) const {
        std::string t = std::to_string(type);
        Put(u"Printer " + local, u"ServerType", std::u16string(t.begin(), t.end()));
        Put(u"Printer " + local, u"RemotePrinter", remote);
    }
    // A file of the remote machine at its remote path ("C:\x").
    void File(const std::u16string& remote, const std::string& bytes) const {
        std::string host = plattest::HostPath(Local(remote));
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::ofstream(host, std::ios::binary) << bytes;
    }
    static std::u16string Local(const std::u16string& remote) {
        return std::u16string(kRoot) + u"\\" + remote.substr(0, 1) + remote.substr(2);
    }
    // The call log, one line per call, its fields split at tabs.
    std::vector<std::vector<std::string>> Calls() const {
        std::vector<std::vector<std::string>> calls;
        std::string text = testkit::ReadHostFile(plattest::HostPath(kLog)), line;
        for (char c : text) {
            if (c == '\r') continue;
            if (c != '\n') {
                line += c;
                continue;
            }
            std::vector<std::string> fields(1);
            for (char f : line) {
                if (f == '\t')
                    fields.emplace_back();
                else
                    fields.back() += f;
            }
            calls.push_back(fields);
            line.clear();
        }
        return calls;
    }
    // The entries called, in order.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& call : Calls()) names.push_back(call[0]);
        return names;
    }
    void ClearLog() const { DeleteFileW(kLog); }
};

}  // namespace remotetest
