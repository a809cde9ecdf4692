// Images kept mapped after their last module reference: the writable state an
// image had when it was first mapped is put back, and its static initialisers
// run again, so that a module loaded again starts as after a fresh mapping
// without being mapped and relocated again.
#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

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
    std::vector<Segment> segments;  // the writable pages as they were after the first mapping
    uintptr_t init = 0, fini = 0;
    std::vector<uintptr_t> initArray, finiArray;
    const unsigned char* tlsImage = nullptr;  // the image's thread-local data as initialised
    size_t tlsFileSize = 0, tlsSize = 0;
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

KeptImagePtr CaptureImage(void* dl) {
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
    for (ElfW(Half) i = 0; i < h.count; ++i) {
        const ElfW(Phdr)& p = h.phdr[i];
        if (p.p_type != PT_LOAD || !(p.p_flags & PF_W)) continue;
        uintptr_t start = h.loadAddress + p.p_vaddr;
        const uintptr_t end = start + p.p_memsz;
        if (start < relroEnd) start = relroEnd;
        if (start >= end) continue;
        Segment s;
        s.start = start;
        s.bytes.resize(end - start);
        CopySegmentBytes(s.bytes.data(), reinterpret_cast<const unsigned char*>(start), end - start);
        kept->segments.push_back(std::move(s));
    }
    if (!dynamic) return nullptr;
    uintptr_t initArray = 0, finiArray = 0;
    size_t initBytes = 0, finiBytes = 0;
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
        default: break;
        }
    }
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
