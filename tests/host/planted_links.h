// Links another user plants in the driver's settings folder of a prepared root, one at
// a time in a copy of it: the entries set-up keeps there, found in the root; each made a
// link to the other user's file, a second name of it, a link to the other user's folder,
// or a link to nothing; and what a run told the event log of refusals.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/host/vdlx_run.h"

namespace hosttest {

namespace links {

namespace fs = std::filesystem;

// The other user's file and its mark, and where it and the other user's folder lie.
inline constexpr char kSecret[] = "[Secret]\r\nSecretKey=mallory-private-4242\r\n[P1]\r\nCount=9\r\n";
inline constexpr char kSecretMark[] = "mallory-private-4242";
inline constexpr char kOther[] = "drive_c/Users/mallory";

enum class Kind { LinkToFile, SecondName, LinkToFolder, Dangling };

inline const char* KindName(Kind k) {
    switch (k) {
    case Kind::LinkToFile: return "a link to another file";
    case Kind::SecondName: return "a second name of another file";
    case Kind::LinkToFolder: return "a link to another folder";
    default: return "a link to nothing";
    }
}

// The kinds a file or a folder can be replaced by (a folder has no second name); with
// dangling, a link to nothing too.
inline std::vector<Kind> KindsFor(const fs::path& entry, bool dangling) {
    std::vector<Kind> kinds = {Kind::LinkToFile};
    if (!fs::is_directory(entry)) kinds.push_back(Kind::SecondName);
    kinds.push_back(Kind::LinkToFolder);
    if (dangling) kinds.push_back(Kind::Dangling);
    return kinds;
}

inline std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// A whole tree's files and their bytes by relative path ("name/" for a folder, "-> "
// and the target for a link); a file alone under "".
inline std::map<std::string, std::string> Snapshot(const std::string& path) {
    std::map<std::string, std::string> files;
    if (fs::is_regular_file(fs::symlink_status(path))) {
        files[""] = testkit::ReadHostFile(path);
        return files;
    }
    std::error_code ec;
    for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string rel = it->path().lexically_relative(path).string();
        if (it->is_symlink())
            files[rel] = "-> " + fs::read_symlink(it->path()).string();
        else
            files[rel + (it->is_directory() ? "/" : "")] = it->is_regular_file() ? testkit::ReadHostFile(it->path()) : "";
    }
    return files;
}

// A copy of a root (the driver folder too: a second name of one of its files is
// refused as any other).
inline void CopyRoot(const std::string& from, const std::string& to) {
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
}

// The settings folder C:\_vdlx of a root and every file and folder in it.
inline std::vector<fs::path> SettingsEntries(const std::string& root) {
    const fs::path settings = fs::path(root) / "drive_c/_vdlx";
    std::vector<fs::path> entries = {settings};
    for (const auto& e : fs::recursive_directory_iterator(settings)) entries.push_back(e.path());
    return entries;
}

// The Windows path of a file or folder of a root.
inline std::string Windows(const std::string& root, const fs::path& host) {
    std::string rel = host.lexically_relative(fs::path(root) / "drive_c").string();
    std::replace(rel.begin(), rel.end(), '/', '\\');
    return "C:\\" + rel;
}

// How many refusals of folders and files the root's event log holds.
inline size_t Refusals(const std::string& root) {
    size_t n = 0;
    for (const std::string& line : testkit::EventLogLines(root)) n += line.rfind("VDLX\tError\t2\t", 0) == 0;
    return n;
}

// The entry of a root put back as the prepared root holds it.
inline void Restore(const std::string& prepared, const std::string& root, const fs::path& entry) {
    fs::remove_all(entry);
    fs::copy(fs::path(prepared) / entry.lexically_relative(root), entry, fs::copy_options::recursive);
}

// A link of the kind planted in place of an entry of a copy of a root, the other user's
// file and folder made first; what the link leads to (the file or the folder, or none).
struct Planted {
    fs::path entry;
    std::string link;    // its Windows path
    std::string target;  // the host path it leads to, "" for a link to nothing
};

inline Planted Plant(const std::string& root, const fs::path& entry, Kind kind) {
    const fs::path other = fs::path(root) / kOther, secret = other / "secret.ini", folder = other / "folder";
    fs::create_directories(folder);
    std::ofstream(secret, std::ios::binary) << kSecret;
    std::ofstream(folder / "keep.txt", std::ios::binary) << kSecret;
    fs::remove_all(entry);
    std::string target;
    switch (kind) {
    case Kind::LinkToFile:
        fs::create_symlink(secret, entry);
        target = secret.string();
        break;
    case Kind::SecondName:
        fs::create_hard_link(secret, entry);
        target = secret.string();
        break;
    case Kind::LinkToFolder:
        fs::create_directory_symlink(folder, entry);
        target = folder.string();
        break;
    case Kind::Dangling:
        fs::create_symlink(other / "nothing", entry);
        break;
    }
    return Planted{entry, Windows(root, entry), target};
}

// The message boxes a run wrote to standard error (each from its "message box" line to
// its buttons) that name the entry.
inline int BoxesNaming(const std::string& err, const std::string& entry) {
    int n = 0;
    for (size_t at = err.find("message box "); at != std::string::npos; at = err.find("message box ", at + 1)) {
        const size_t end = err.find("  buttons:", at);
        if (Lower(err.substr(at, end == std::string::npos ? std::string::npos : end - at)).find(Lower(entry)) !=
            std::string::npos)
            ++n;
    }
    return n;
}

}  // namespace links

}  // namespace hosttest
