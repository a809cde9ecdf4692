// Resource directories of modules, shared by the resource, version and GDI parts
// of the platform.
//
// The build's resource compiler (tools/rc) writes one image per module into the
// module's ".vdlx_rsrc" section; the module registers it when it is mapped. The
// same image is read back from a module file that is not loaded (version queries).
// Image layout (little-endian, every offset from the start of the image):
//   header, 32 bytes: "VRS1", u32 image size, u32 resource count, u32 resource
//     table offset, u32 export count, u32 export table offset, 8 bytes zero;
//   resource entry, 24 bytes: u32 type, u32 name (an id below 0x10000, or
//     0x80000000 | offset of a name: u16 count + count UTF-16 units, upper case),
//     u16 language, u16 zero, u32 data offset, u32 data size, u32 zero;
//   export entry, 8 bytes: u16 ordinal, u16 zero, u32 offset of a zero-terminated
//     ASCII name.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/internal.h"

namespace plat::rsrc {

constexpr char kImageMagic[4] = {'V', 'R', 'S', '1'};
constexpr size_t kHeaderSize = 32;
constexpr size_t kEntrySize = 24;
constexpr size_t kExportSize = 8;
constexpr uint32_t kNamedFlag = 0x80000000u;

// A type or name: an integer id, or a text kept in upper case.
struct Key {
    WORD id = 0;
    std::u16string name;  // empty for an id
    bool operator==(const Key& o) const { return id == o.id && name == o.name; }
};

struct Entry {
    Key type;
    Key name;
    WORD language = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
};

struct Export {
    WORD ordinal = 0;
    std::string name;
};

// The resources and export ordinals of one module, in image order.
struct Directory {
    std::vector<Entry> entries;
    std::vector<Export> exports;
    std::vector<BYTE> owned;  // the image bytes when read from a file
    // Made by Index once the entries are all there: the entries of each type and
    // name (positions in image order), and the types present, each under KeyText.
    std::unordered_map<std::u16string, std::vector<uint32_t>> byName;
    std::unordered_set<std::u16string> types;
};

// A key as text that no other key shares: tag, then the id or the name's length and units.
std::u16string KeyText(const Key& k);
// Indexes the directory's entries for Find; called after its images are parsed.
void Index(Directory* dir);

// Parses one image; false when any offset, length or count does not fit.
bool ParseImage(const BYTE* image, size_t size, Directory* out);

// The directory registered for a module base (NULL: the program's image); null
// when the module registered none.
std::shared_ptr<const Directory> ForModule(HMODULE module);

// Reads the resource images from a module file on the host. Answers a Windows
// error code: 0, ERROR_FILE_NOT_FOUND, ERROR_BAD_EXE_FORMAT or
// ERROR_RESOURCE_DATA_NOT_FOUND (a valid module file without resources).
DWORD ReadModuleFile(const std::string& hostPath, Directory* out);

// A resource key from a W or A argument: an integer resource, "#123", or a name
// compared without regard to case.
Key KeyFromW(LPCWSTR s);
Key KeyFromA(LPCSTR s);

// Text of the A functions in the system ANSI code page. WideToAnsiCut writes at
// most cap - 1 bytes, never half a character, terminates, and answers the bytes
// written; characters the code page lacks become '?'.
std::u16string AnsiToWide(std::string_view s);
size_t WideToAnsiCut(std::u16string_view s, char* out, size_t cap);

// Resolves LANG_USER_DEFAULT and LANG_SYSTEM_DEFAULT through the machine profile.
WORD ResolveLanguage(WORD language);

// Finds a resource through the directory's index. Language 0 (neutral) searches the languages in the loader's
// order; any other language, resolved first, is matched exactly. Answers the
// entry, or null with *err set (1813 type, 1814 name, 1815 language not found).
const Entry* Find(const Directory& dir, const Key& type, const Key& name, WORD language, DWORD* err);

}  // namespace plat::rsrc
