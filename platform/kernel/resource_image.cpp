// Resource images of modules: parsing, the process-wide directory by module base,
// reading an image from a module file, and the loader's resource lookup.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "platform/kernel/module_internal.h"
#include "platform/kernel/resource_internal.h"

namespace plat::rsrc {

namespace {

uint16_t Get16(const BYTE* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const BYTE* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// Whether [off, off + len) lies inside an image of `size` bytes.
bool Inside(size_t size, uint64_t off, uint64_t len) { return off <= size && len <= size - off; }

// A set top bit makes the rest an offset: 0x80000050 means a count at 0x50 and the units from
// 0x52. Without that bit the value must fit in 16 bits. An empty name is refused because an empty
// Key::name marks an id. Units are read byte by byte, so the name needs no alignment.
bool ReadKey(const BYTE* image, size_t size, uint32_t raw, Key* out) {
    if (!(raw & kNamedFlag)) {
        if (raw > 0xFFFF) return false;
        out->id = WORD(raw);
        return true;
    }
    uint32_t off = raw & ~kNamedFlag;
    if (!Inside(size, off, 2)) return false;
    uint16_t n = Get16(image + off);
    if (n == 0 || !Inside(size, uint64_t(off) + 2, uint64_t(n) * 2)) return false;
    out->name.resize(n);
    for (uint16_t i = 0; i < n; ++i) out->name[i] = char16_t(Get16(image + off + 2 + 2 * i));
    return true;
}

// One module's registered images and the directory built from all of them (null
// while none is registered). The directory last built is kept with its images while
// the module stays mapped: a module started again in place registers the very same
// images, which then need no parse and no index.
struct ModuleImages {
    std::vector<std::pair<const void*, size_t>> images;
    std::shared_ptr<const Directory> merged;
    std::vector<std::pair<const void*, size_t>> builtFrom;
    std::shared_ptr<const Directory> built;
};

// Guards the map and every ModuleImages in it. A Directory is not changed once published in
// `merged`, so readers holding a shared_ptr to it need no lock.
std::mutex g_mutex;
std::map<const void*, ModuleImages>& Modules() {
    // Allocated once and never deleted, so the map remains usable by code that runs during process
    // exit.
    static auto* m = new std::map<const void*, ModuleImages>;
    return *m;
}

// The load base found by dladdr is the key of the module map. An address outside every loaded
// object gives null.
const void* BaseOf(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info)) return nullptr;
    return info.dli_fbase;
}

// The caller must hold g_mutex. Reuse is decided by image addresses and sizes alone, not by
// content, so ForgetResourceImages has to drop the record before another module can take over the
// same addresses. An image that fails to parse adds nothing, and the others are still indexed.
void Rebuild(ModuleImages& m) {
    if (m.built && m.images == m.builtFrom) {
        m.merged = m.built;
        return;
    }
    auto dir = std::make_shared<Directory>();
    for (auto& [image, size] : m.images) ParseImage(static_cast<const BYTE*>(image), size, dir.get());
    Index(dir.get());
    m.merged = std::move(dir);
    m.built = m.merged;
    m.builtFrom = m.images;
}

}  // namespace

// Everything is collected in a local Directory and moved to `out` only at the end, so a malformed
// image leaves `out` as it was. Entries point into `image`, which must therefore outlive them,
// while names are copied. Several images can be parsed into one `out`; Index must run afterwards.
bool ParseImage(const BYTE* image, size_t size, Directory* out) {
    if (!image || size < kHeaderSize || std::memcmp(image, kImageMagic, 4) != 0) return false;
    uint32_t total = Get32(image + 4);
    // From here on the image's own size is the limit, not the buffer's, since further images may
    // follow in the same buffer.
    if (total < kHeaderSize || total > size) return false;
    uint32_t count = Get32(image + 8), table = Get32(image + 12);
    uint32_t exports = Get32(image + 16), exportTable = Get32(image + 20);
    // The products are computed in 64 bits, so a huge count cannot wrap round to a small table
    // size.
    if (!Inside(total, table, uint64_t(count) * kEntrySize) ||
        !Inside(total, exportTable, uint64_t(exports) * kExportSize))
        return false;
    Directory parsed;
    for (uint32_t i = 0; i < count; ++i) {
        const BYTE* e = image + table + size_t(i) * kEntrySize;
        Entry entry;
        if (!ReadKey(image, total, Get32(e), &entry.type) || !ReadKey(image, total, Get32(e + 4), &entry.name))
            return false;
        entry.language = Get16(e + 8);
        uint32_t off = Get32(e + 12), len = Get32(e + 16);
        // Resource data is 2-byte aligned (text is handed out as UTF-16 in place).
        if (!Inside(total, off, len) || off % 2) return false;
        entry.data = image + off;
        entry.size = len;
        parsed.entries.push_back(std::move(entry));
    }
    for (uint32_t i = 0; i < exports; ++i) {
        const BYTE* e = image + exportTable + size_t(i) * kExportSize;
        uint32_t off = Get32(e + 4);
        if (off >= total) return false;
        // The terminator must lie inside the image; otherwise building the string would read past
        // its end.
        const void* end = std::memchr(image + off, 0, total - off);
        if (!end) return false;
        parsed.exports.push_back({Get16(e), std::string(reinterpret_cast<const char*>(image + off),
                                                         static_cast<const BYTE*>(end) - (image + off))});
    }
    for (auto& e : parsed.entries) out->entries.push_back(std::move(e));
    for (auto& e : parsed.exports) out->exports.push_back(std::move(e));
    return true;
}

std::shared_ptr<const Directory> ForModule(HMODULE module) {
    const void* base = module;
    // A null module means the main program. The kernel passes the program's entry address in
    // AT_ENTRY, and its load base is the key used at registration.
    if (!base) base = BaseOf(reinterpret_cast<const void*>(getauxval(AT_ENTRY)));
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Modules().find(base);
    // The shared_ptr is copied under the lock, so the caller's directory survives a later rebuild
    // or unregistration.
    return it == Modules().end() ? nullptr : it->second.merged;
}

DWORD ReadModuleFile(const std::string& hostPath, Directory* out) {
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; anything but a regular
    // file is then turned away by the mode checks.
    int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat st;
    if (fstat(fd, &st) != 0) return ERROR_FILE_NOT_FOUND;
    if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
    if (!S_ISREG(st.st_mode)) return ERROR_CANT_ACCESS_FILE;
    const uint64_t fileSize = uint64_t(st.st_size);
    // A range outside the file and a short read both count as failure, so the callers below need
    // just one test.
    auto readAt = [&](void* dst, uint64_t off, uint64_t len) {
        return Inside(fileSize, off, len) && pread(fd, dst, len, off_t(off)) == ssize_t(len);
    };

    Elf64_Ehdr eh;
    if (!readAt(&eh, 0, sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB)
        return ERROR_BAD_EXE_FORMAT;
    // The table is read straight into an array of Elf64_Shdr, so the entry size must match
    // exactly, and the index of the name section must lie in that array.
    if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 || eh.e_shstrndx >= eh.e_shnum)
        return ERROR_BAD_EXE_FORMAT;
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    if (!readAt(sections.data(), eh.e_shoff, uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr))) return ERROR_BAD_EXE_FORMAT;
    const Elf64_Shdr& strtab = sections[eh.e_shstrndx];
    if (strtab.sh_size > (1u << 20)) return ERROR_BAD_EXE_FORMAT;
    // The extra zero byte ends the last name even if the section itself does not, which strcmp
    // relies on.
    std::vector<char> names(strtab.sh_size + 1, 0);
    if (!readAt(names.data(), strtab.sh_offset, strtab.sh_size)) return ERROR_BAD_EXE_FORMAT;

    static const char kSection[] = ".vdlx_rsrc";
    for (const Elf64_Shdr& s : sections) {
        if (s.sh_name >= strtab.sh_size || std::strcmp(&names[s.sh_name], kSection) != 0) continue;
        if (s.sh_type != SHT_PROGBITS || s.sh_size > (uint64_t(1) << 30) || !Inside(fileSize, s.sh_offset, s.sh_size))
            return ERROR_BAD_EXE_FORMAT;
        // Sized once before any parsing: entries keep pointers into this buffer, so a later resize
        // would leave them dangling.
        out->owned.resize(s.sh_size);
        if (!readAt(out->owned.data(), s.sh_offset, s.sh_size)) return ERROR_BAD_EXE_FORMAT;
        // The section holds the images of the module one after the other, each
        // aligned to 8 bytes.
        size_t pos = 0;
        while (pos + kHeaderSize <= out->owned.size()) {
            const BYTE* image = out->owned.data() + pos;
            uint32_t total = Get32(image + 4);
            if (!ParseImage(image, out->owned.size() - pos, out)) return ERROR_BAD_EXE_FORMAT;
            // An image of 45 bytes moves pos by (45 + 7) & ~7 = 48. ParseImage has already
            // required total to be at least the header size, so the loop always advances. A tail
            // shorter than a header is ignored.
            pos += (size_t(total) + 7) & ~size_t(7);
        }
        Index(out);
        return NO_ERROR;
    }
    return ERROR_RESOURCE_DATA_NOT_FOUND;
}

Key KeyFromW(LPCWSTR s) {
    Key k;
    if (IS_INTRESOURCE(s)) {
        k.id = WORD(reinterpret_cast<ULONG_PTR>(s));
        return k;
    }
    std::u16string_view v(s);
    // "#123" becomes id 123. "#", "#12a" and "#70000" remain names: the first has no digits, the
    // second stops early, and the third exceeds 0xFFFF. The limit in the loop condition also keeps
    // n from overflowing on long digit runs.
    if (!v.empty() && v[0] == u'#' && v.size() > 1) {
        uint32_t n = 0;
        size_t i = 1;
        for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9' && n <= 0xFFFF; ++i) n = n * 10 + (v[i] - u'0');
        if (i == v.size() && n <= 0xFFFF) {
            k.id = WORD(n);
            return k;
        }
    }
    k.name = UpperCase(v);
    return k;
}

Key KeyFromA(LPCSTR s) {
    // An integer resource is a small number in a pointer's place and must not be read as text, so
    // it is passed on before the conversion.
    if (IS_INTRESOURCE(s)) return KeyFromW(reinterpret_cast<LPCWSTR>(s));
    std::u16string w = AnsiToWide(s);
    return KeyFromW(w.c_str());
}

WORD ResolveLanguage(WORD language) {
    if (language == LANG_USER_DEFAULT || language == LANG_SYSTEM_DEFAULT) return LANGIDFROMLCID(SharedProfile()->lcid);
    return language;
}

// The length makes joined keys unambiguous: type "AB" with name "C" and type "A" with name "BC"
// give different texts. Id 6 becomes the two units 0 and 6.
std::u16string KeyText(const Key& k) {
    if (k.name.empty()) return {u'\0', char16_t(k.id)};
    std::u16string text{u'\1', char16_t(k.name.size() & 0xFFFF), char16_t(k.name.size() >> 16)};
    return text + k.name;
}

// Rebuilds both indexes from scratch. They hold positions in `entries`, so adding or reordering
// entries afterwards requires another call.
void Index(Directory* dir) {
    dir->byName.clear();
    dir->types.clear();
    for (size_t i = 0; i < dir->entries.size(); ++i) {
        const Entry& e = dir->entries[i];
        std::u16string type = KeyText(e.type);
        dir->byName[type + KeyText(e.name)].push_back(uint32_t(i));
        dir->types.insert(std::move(type));
    }
}

const Entry* Find(const Directory& dir, const Key& type, const Key& name, WORD language, DWORD* err) {
    const std::u16string typeText = KeyText(type);
    auto found = dir.byName.find(typeText + KeyText(name));
    if (found == dir.byName.end()) {
        *err = dir.types.count(typeText) ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND;
        return nullptr;
    }
    const std::vector<uint32_t>& named = found->second;
    // Positions are in image order, so among several entries that match, the first one in the
    // image wins.
    auto first = [&](auto pred) -> const Entry* {
        for (uint32_t i : named)
            if (pred(dir.entries[i].language)) return &dir.entries[i];
        return nullptr;
    };
    // An explicit language has no fallback: if it is absent the lookup fails, even when the
    // resource exists in others.
    if (language != MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL)) {
        WORD want = ResolveLanguage(language);
        if (const Entry* e = first([&](WORD l) { return l == want; })) return e;
        *err = ERROR_RESOURCE_LANG_NOT_FOUND;
        return nullptr;
    }
    // Neutral: the thread's language, its primary language, neutral, English, any.
    const WORD thread = LANGIDFROMLCID(SharedProfile()->lcid);
    const WORD primary = PRIMARYLANGID(thread);
    const Entry* e = nullptr;
    if ((e = first([&](WORD l) { return l == thread; }))) return e;
    if ((e = first([&](WORD l) { return l == MAKELANGID(primary, SUBLANG_NEUTRAL); }))) return e;
    if ((e = first([&](WORD l) { return PRIMARYLANGID(l) == primary; }))) return e;
    if ((e = first([&](WORD l) { return l == 0; }))) return e;
    if ((e = first([&](WORD l) { return PRIMARYLANGID(l) == LANG_NEUTRAL; }))) return e;
    if ((e = first([&](WORD l) { return l == MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT); }))) return e;
    if ((e = first([&](WORD l) { return PRIMARYLANGID(l) == LANG_ENGLISH; }))) return e;
    // Index creates a list only when it adds a position to it, so there is a first element.
    return &dir.entries[named.front()];
}

}  // namespace plat::rsrc

namespace plat {

std::string ExportNameForOrdinal(const void* base, WORD ordinal) {
    // ForModule would take null as the main program; here a null base gives an empty name instead.
    if (!base) return "";
    auto dir = rsrc::ForModule(const_cast<void*>(base));
    if (!dir) return "";
    for (const rsrc::Export& e : dir->exports)
        if (e.ordinal == ordinal) return e.name;
    return "";
}

}  // namespace plat

// The module is identified by the image's own address, so the image must lie inside the mapped
// module. Repeated calls add images, and the directory is made anew from all of them.
PLATAPI void PlatRegisterResources(const void* image, SIZE_T size) try {
    const void* base = plat::rsrc::BaseOf(image);
    if (!image || !base) return;
    std::lock_guard<std::mutex> lock(plat::rsrc::g_mutex);
    auto& m = plat::rsrc::Modules()[base];
    m.images.emplace_back(image, size);
    plat::rsrc::Rebuild(m);
} PLAT_GUARD()

PLATAPI void PlatUnregisterResources(const void* image) try {
    const void* base = plat::rsrc::BaseOf(image);
    std::lock_guard<std::mutex> lock(plat::rsrc::g_mutex);
    auto it = plat::rsrc::Modules().find(base);
    if (it == plat::rsrc::Modules().end()) return;
    auto& images = it->second.images;
    for (auto i = images.begin(); i != images.end(); ++i)
        if (i->first == image) {
            // Erasing invalidates the iterator, so the loop must stop here. If the same image was
            // registered twice, one registration remains.
            images.erase(i);
            break;
        }
    // Lookups now find nothing, but `built` and `builtFrom` stay, so registering the same images
    // again can reuse the directory.
    if (images.empty())
        it->second.merged = nullptr;
    else
        plat::rsrc::Rebuild(it->second);
} PLAT_GUARD()

namespace plat {

// Drops the kept directory as well, unlike PlatUnregisterResources. Callers that still hold a
// shared_ptr keep their Directory object.
void ForgetResourceImages(const void* base) {
    std::lock_guard<std::mutex> lock(rsrc::g_mutex);
    rsrc::Modules().erase(base);
}

}  // namespace plat
