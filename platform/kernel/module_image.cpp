// Images kept mapped after their last module reference: the writable state an
// image had when it was mapped, before any of its constructors ran, is put back,
// and its static initialisers run again, so that a module loaded again starts as
// after a fresh mapping without being mapped and relocated again.
#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/kernel/module_internal.h"

namespace {

// The modules' constructors take no arguments (the static objects' initialisers and the
// functions marked as constructors), so they are called through their own type.
using InitFn = void (*)();
using FiniFn = void (*)();

struct Segment {
    uintptr_t start = 0;
    std::vector<unsigned char> bytes;
};

// What dl_iterate_phdr tells of the image at one load address.
struct ImageHeaders {
    ElfW(Addr) loadAddress = 0;
    const ElfW(Phdr)* phdr = nullptr;
    ElfW(Half) count = 0;
    void* tlsBlock = nullptr;  // this thread's block of the image's thread-local data, once made
    bool found = false;
};

int FindHeaders(dl_phdr_info* info, size_t, void* data) {
    auto* h = static_cast<ImageHeaders*>(data);
    if (info->dlpi_addr != h->loadAddress || !info->dlpi_phdr) return 0;
    h->phdr = info->dlpi_phdr;
    h->count = info->dlpi_phnum;
    h->tlsBlock = info->dlpi_tls_data;
    h->found = true;
    return 1;
}

bool HeadersOf(void* dl, ImageHeaders* h) {
    link_map* lm = nullptr;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &lm) != 0 || !lm) return false;
    h->loadAddress = lm->l_addr;
    dl_iterate_phdr(&FindHeaders, h);
    return h->found;
}

// An address the dynamic section gives: an offset from the load address, unless
// the dynamic linker has already made it absolute.
uintptr_t Absolute(ElfW(Addr) loadAddress, ElfW(Addr) value) {
    return value < loadAddress ? uintptr_t(loadAddress + value) : uintptr_t(value);
}

void Nothing() {}

// Writes one word of the image, whose page may have been made read-only.
void WriteWord(uintptr_t at, uintptr_t value) {
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    void* first = reinterpret_cast<void*>(at & ~(page - 1));
    const size_t length = ((at + sizeof value + page - 1) & ~(page - 1)) - (at & ~(page - 1));
    if (mprotect(first, length, PROT_READ | PROT_WRITE) != 0) return;
    std::memcpy(reinterpret_cast<void*>(at), &value, sizeof value);
}

}  // namespace

namespace plat {

struct KeptImage {
    std::vector<Segment> segments;  // the writable pages as they were before the constructors ran
    uintptr_t init = 0, fini = 0;
    std::vector<uintptr_t> initArray, finiArray;
    const unsigned char* tlsImage = nullptr;  // the image's thread-local data as initialised
    size_t tlsFileSize = 0, tlsSize = 0;
    bool threadLocalDestructors = false;  // its thread-local objects register their destruction
    ElfW(Addr) loadAddress = 0;
    uintptr_t finiArrayAt = 0, finiEntryAt = 0;  // where the unloader finds them
};

void KeptImageDeleter::operator()(KeptImage* image) const { delete image; }

// A module's writable segments hold, in a build with the address sanitizer, the guard
// zones it keeps around the module's globals: they are read and written back as raw
// bytes, past the sanitizer's checks, since they are the module's own pages.
#if defined(__SANITIZE_ADDRESS__)
#define VDLX_IMAGE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VDLX_IMAGE_ASAN 1
#endif
#endif

#ifdef VDLX_IMAGE_ASAN
static __attribute__((no_sanitize("address"))) void CopySegmentBytes(unsigned char* to, const unsigned char* from,
                                                               size_t size) {
    volatile unsigned char* t = to;
    const volatile unsigned char* f = from;
    for (size_t i = 0; i < size; ++i) t[i] = f[i];
}
#else
static void CopySegmentBytes(unsigned char* to, const unsigned char* from, size_t size) { std::memcpy(to, from, size); }
#endif

namespace {

// The kinds of relocation of this machine that the state before the constructors is
// made with: a relative one is the load address and its addend; the slots of the
// linker's own tables (an address a name resolved to, a thread-local block's module
// and offsets), which no code of the module writes, are read as they are; a word of
// data that holds a symbol's address is read as it is while it still holds exactly
// that. Any other kind in the writable pages leaves an image that cannot be kept.
#if defined(__x86_64__)
constexpr unsigned kRelNone = R_X86_64_NONE, kRelRelative = R_X86_64_RELATIVE, kRelAbsolute = R_X86_64_64;
constexpr unsigned kRelSlots[] = {R_X86_64_GLOB_DAT, R_X86_64_JUMP_SLOT, R_X86_64_DTPMOD64, R_X86_64_DTPOFF64,
                                  R_X86_64_TPOFF64};
#elif defined(__aarch64__)
constexpr unsigned kRelNone = R_AARCH64_NONE, kRelRelative = R_AARCH64_RELATIVE, kRelAbsolute = R_AARCH64_ABS64;
constexpr unsigned kRelSlots[] = {R_AARCH64_GLOB_DAT, R_AARCH64_JUMP_SLOT, R_AARCH64_TLS_DTPMOD,
                                  R_AARCH64_TLS_DTPREL, R_AARCH64_TLS_TPREL, R_AARCH64_TLSDESC};
#else
#define VDLX_IMAGE_UNKEPT 1
#endif

#ifndef VDLX_IMAGE_UNKEPT

// Reads a word of the mapped image as it is now.
uintptr_t LiveWord(uintptr_t at) {
    uintptr_t value = 0;
    CopySegmentBytes(reinterpret_cast<unsigned char*>(&value), reinterpret_cast<const unsigned char*>(at),
                     sizeof value);
    return value;
}

// The writable pages of an image as the dynamic linker left them before the first
// constructor ran: the bytes of the image file, relocated again as the linker
// relocated them (see the kinds above).
class PristineState {
public:
    PristineState(std::vector<Segment>* segments, ElfW(Addr) loadAddress)
        : segments_(segments), loadAddress_(loadAddress) {}

    // One relocation with an explicit addend; false when it cannot be redone.
    bool Apply(const ElfW(Rela)& r, const ElfW(Sym)* symbols, const char* names) {
        const unsigned type = unsigned(ELF64_R_TYPE(r.r_info));
        const uintptr_t where = loadAddress_ + r.r_offset;
        unsigned char* at = nullptr;
        if (type == kRelNone || !(at = Word(where, &ok_))) return ok_;
        uintptr_t value = 0;
        if (type == kRelRelative) {
            value = loadAddress_ + uintptr_t(r.r_addend);
        } else if (std::find(std::begin(kRelSlots), std::end(kRelSlots), type) != std::end(kRelSlots)) {
            value = LiveWord(where);
        } else if (type == kRelAbsolute && symbols && names) {
            value = LiveWord(where);
            const ElfW(Sym)& sym = symbols[ELF64_R_SYM(r.r_info)];
            const uintptr_t target = value - uintptr_t(r.r_addend);
            if (ELF64_R_SYM(r.r_info) == 0) {
                value = uintptr_t(r.r_addend);
            } else if (!(target == 0 && ELF64_ST_BIND(sym.st_info) == STB_WEAK && sym.st_shndx == SHN_UNDEF)) {
                Dl_info info{};
                if (!dladdr(reinterpret_cast<void*>(target), &info) ||
                    info.dli_saddr != reinterpret_cast<void*>(target) || !info.dli_sname ||
                    std::strcmp(info.dli_sname, names + sym.st_name) != 0)
                    return ok_ = false;
            }
        } else {
            return ok_ = false;
        }
        std::memcpy(at, &value, sizeof value);
        return true;
    }

    // The packed relative relocations: each word named holds its offset from the load address.
    bool ApplyPacked(const ElfW(Addr)* entries, size_t count) {
        uintptr_t where = 0;
        for (size_t i = 0; i < count && ok_; ++i) {
            const ElfW(Addr) e = entries[i];
            if ((e & 1) == 0) {
                where = loadAddress_ + e;
                AddLoadAddress(where);
                where += sizeof(ElfW(Addr));
                continue;
            }
            ElfW(Addr) bits = e >> 1;
            for (uintptr_t at = where; bits; bits >>= 1, at += sizeof(ElfW(Addr)))
                if (bits & 1) AddLoadAddress(at);
            where += (8 * sizeof(ElfW(Addr)) - 1) * sizeof(ElfW(Addr));
        }
        return ok_;
    }

private:
    // The kept bytes of the word at an address: null when no kept page holds it (a
    // page that stays read-only), and *ok false when a word lies only half in one.
    unsigned char* Word(uintptr_t where, bool* ok) {
        for (Segment& s : *segments_) {
            const uintptr_t end = s.start + s.bytes.size();
            if (where + sizeof(uintptr_t) <= s.start || where >= end) continue;
            if (where < s.start || where + sizeof(uintptr_t) > end) {
                *ok = false;
                return nullptr;
            }
            return s.bytes.data() + (where - s.start);
        }
        return nullptr;
    }
    void AddLoadAddress(uintptr_t where) {
        unsigned char* at = Word(where, &ok_);
        if (!at) return;
        uintptr_t value = 0;
        std::memcpy(&value, at, sizeof value);
        value += loadAddress_;
        std::memcpy(at, &value, sizeof value);
    }

    std::vector<Segment>* segments_;
    ElfW(Addr) loadAddress_;
    bool ok_ = true;
};

// Whether a relocation binds a function that registers the destruction of a
// thread-local object (the C++ library's, or the C library's that it calls).
bool BindsThreadExitRegistration(const ElfW(Rela)& r, const ElfW(Sym)* symbols, const char* names) {
    const size_t index = ELF64_R_SYM(r.r_info);
    if (index == 0 || !symbols || !names) return false;
    const char* name = names + symbols[index].st_name;
    return std::strcmp(name, "__cxa_thread_atexit") == 0 || std::strcmp(name, "__cxa_thread_atexit_impl") == 0;
}

// Reads bytes of the image file; false when it ends before them.
bool ReadFileBytes(int file, off_t offset, unsigned char* to, size_t size) {
    while (size > 0) {
        const ssize_t n = pread(file, to, size, offset);
        if (n <= 0) return false;
        to += n;
        offset += n;
        size -= size_t(n);
    }
    return true;
}
#endif

}  // namespace

KeptImagePtr CaptureImage(void* dl, int file) {
#ifdef VDLX_IMAGE_UNKEPT
    (void)dl;
    (void)file;
    return nullptr;
#else
    ImageHeaders h;
    if (!HeadersOf(dl, &h)) return nullptr;
    KeptImagePtr kept(new KeptImage);
    kept->loadAddress = h.loadAddress;
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    // The pages made read-only after relocation never change and cannot be written.
    uintptr_t relroEnd = 0;
    const ElfW(Dyn)* dynamic = nullptr;
    for (ElfW(Half) i = 0; i < h.count; ++i) {
        const ElfW(Phdr)& p = h.phdr[i];
        if (p.p_type == PT_GNU_RELRO) relroEnd = (h.loadAddress + p.p_vaddr + p.p_memsz) & ~(page - 1);
        if (p.p_type == PT_DYNAMIC) dynamic = reinterpret_cast<const ElfW(Dyn)*>(h.loadAddress + p.p_vaddr);
        if (p.p_type == PT_TLS) {
            kept->tlsImage = reinterpret_cast<const unsigned char*>(h.loadAddress + p.p_vaddr);
            kept->tlsFileSize = p.p_filesz;
            kept->tlsSize = p.p_memsz;
        }
    }
    if (!dynamic) return nullptr;
    // The writable pages as the file holds them: its bytes, then zeros.
    for (ElfW(Half) i = 0; i < h.count; ++i) {
        const ElfW(Phdr)& p = h.phdr[i];
        if (p.p_type != PT_LOAD || !(p.p_flags & PF_W)) continue;
        const uintptr_t first = h.loadAddress + p.p_vaddr;
        const uintptr_t end = first + p.p_memsz;
        const uintptr_t start = std::max(first, relroEnd);
        if (start >= end) continue;
        Segment s;
        s.start = start;
        s.bytes.assign(end - start, 0);
        const uintptr_t fileEnd = first + p.p_filesz;
        if (fileEnd > start &&
            !ReadFileBytes(file, off_t(p.p_offset + (start - first)), s.bytes.data(), std::min(end, fileEnd) - start))
            return nullptr;
        kept->segments.push_back(std::move(s));
    }
    uintptr_t initArray = 0, finiArray = 0, rela = 0, plt = 0, packed = 0, symbols = 0, names = 0;
    size_t initBytes = 0, finiBytes = 0, relaBytes = 0, pltBytes = 0, packedBytes = 0;
    bool pltRela = true, implicitAddends = false;
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
        case DT_INIT: kept->init = Absolute(h.loadAddress, d->d_un.d_ptr); break;
        case DT_FINI:
            kept->fini = Absolute(h.loadAddress, d->d_un.d_ptr);
            kept->finiEntryAt = reinterpret_cast<uintptr_t>(&d->d_un.d_ptr);
            break;
        case DT_INIT_ARRAY: initArray = Absolute(h.loadAddress, d->d_un.d_ptr); break;
        case DT_FINI_ARRAY: finiArray = Absolute(h.loadAddress, d->d_un.d_ptr); break;
        case DT_INIT_ARRAYSZ: initBytes = d->d_un.d_val; break;
        case DT_FINI_ARRAYSZ: finiBytes = d->d_un.d_val; break;
        case DT_RELA: rela = Absolute(h.loadAddress, d->d_un.d_ptr); break;
        case DT_RELASZ: relaBytes = d->d_un.d_val; break;
        case DT_JMPREL: plt = Absolute(h.loadAddress, d->d_un.d_ptr); break;
        case DT_PLTRELSZ: pltBytes = d->d_un.d_val; break;
        case DT_PLTREL: pltRela = d->d_un.d_val == DT_RELA; break;
        case DT_RELR: packed = Absolute(h.loadAddress, d->d_un.d_ptr); break;
        case DT_RELRSZ: packedBytes = d->d_un.d_val; break;
        case DT_SYMTAB: symbols = Absolute(h.loadAddress, d->d_un.d_ptr); break;
        case DT_STRTAB: names = Absolute(h.loadAddress, d->d_un.d_ptr); break;
        case DT_REL:
        case DT_RELSZ: implicitAddends = true; break;
        default: break;
        }
    }
    // Relocations whose addend is the word they change are not found in this
    // machine's modules; an image that has them is not kept.
    if (implicitAddends || !pltRela) return nullptr;
    PristineState state(&kept->segments, h.loadAddress);
    const auto* symbolTable = reinterpret_cast<const ElfW(Sym)*>(symbols);
    const char* nameTable = reinterpret_cast<const char*>(names);
    for (const auto& [table, bytes] : {std::pair{rela, relaBytes}, std::pair{plt, pltBytes}}) {
        const auto* r = reinterpret_cast<const ElfW(Rela)*>(table);
        for (size_t i = 0; table && i < bytes / sizeof(ElfW(Rela)); ++i) {
            if (!state.Apply(r[i], symbolTable, nameTable)) return nullptr;
            if (BindsThreadExitRegistration(r[i], symbolTable, nameTable)) kept->threadLocalDestructors = true;
        }
    }
    if (packed && !state.ApplyPacked(reinterpret_cast<const ElfW(Addr)*>(packed), packedBytes / sizeof(ElfW(Addr))))
        return nullptr;
    if (initArray) {
        auto* f = reinterpret_cast<const uintptr_t*>(initArray);
        kept->initArray.assign(f, f + initBytes / sizeof(uintptr_t));
    }
    if (finiArray) {
        auto* f = reinterpret_cast<const uintptr_t*>(finiArray);
        kept->finiArray.assign(f, f + finiBytes / sizeof(uintptr_t));
        kept->finiArrayAt = finiArray;
    }
    return kept;
#endif
}

// Points the unloader's finalisers at nothing, or back at the image's own.
void ArmFinalisers(KeptImage& image, bool armed) {
    const uintptr_t nothing = reinterpret_cast<uintptr_t>(&Nothing);
    for (size_t i = 0; i < image.finiArray.size(); ++i)
        WriteWord(image.finiArrayAt + i * sizeof(uintptr_t), armed ? image.finiArray[i] : nothing);
    if (image.finiEntryAt) WriteWord(image.finiEntryAt, (armed ? image.fini : nothing) - image.loadAddress);
}

void FinishImage(KeptImage& image) {
    // As the dynamic linker does at unload: the array from its end, then the function.
    for (auto it = image.finiArray.rbegin(); it != image.finiArray.rend(); ++it)
        if (*it && *it != uintptr_t(-1)) reinterpret_cast<FiniFn>(*it)();
    if (image.fini) reinterpret_cast<FiniFn>(image.fini)();
    // Finished, the image has nothing left for an unload or the process's exit to
    // run, and its file may be written over before then, which takes the
    // relocated pages of the mapping with it.
    DisarmImage(image);
}

void DisarmImage(KeptImage& image) { ArmFinalisers(image, false); }

bool ImageRestartable(const KeptImage& image) {
    // Each thread-local object made registers its destruction with the C library, tied
    // to the mapping: made again in place, it would be destroyed once for each run.
    if (image.threadLocalDestructors) return false;
    if (!image.tlsImage) return true;
    // Another thread's block of the image's thread-local data cannot be reached to
    // make it fresh: such an image is mapped afresh while other threads run.
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return false;
    int threads = 0;
    while (dirent* e = readdir(tasks))
        if (e->d_name[0] != '.') ++threads;
    closedir(tasks);
    return threads == 1;
}

bool ImageHasThreadLocals(void* dl) {
    ImageHeaders h;
    if (!HeadersOf(dl, &h)) return false;
    for (ElfW(Half) i = 0; i < h.count; ++i)
        if (h.phdr[i].p_type == PT_TLS) return true;
    return false;
}

void RestartImage(KeptImage& image) {
    for (const Segment& s : image.segments)
        CopySegmentBytes(reinterpret_cast<unsigned char*>(s.start), s.bytes.data(), s.bytes.size());
    if (image.tlsImage) {
        ImageHeaders h;
        h.loadAddress = image.loadAddress;
        dl_iterate_phdr(&FindHeaders, &h);
        if (h.found && h.tlsBlock) {
            auto* block = static_cast<unsigned char*>(h.tlsBlock);
            std::memcpy(block, image.tlsImage, image.tlsFileSize);
            std::memset(block + image.tlsFileSize, 0, image.tlsSize - image.tlsFileSize);
        }
    }
    ArmFinalisers(image, true);
    // The static objects were destroyed when the image was last freed: construct them again.
    if (image.init) reinterpret_cast<InitFn>(image.init)();
    for (uintptr_t f : image.initArray)
        if (f && f != uintptr_t(-1)) reinterpret_cast<InitFn>(f)();
}

}  // namespace plat
