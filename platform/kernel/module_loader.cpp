// The module loader: LoadLibrary, FreeLibrary, GetProcAddress, module handles
// and module file names. An HMODULE is the load address of the image; modules
// that tests register in-process and the built-in system modules get a unique
// address of their own. An image whose last reference goes stays mapped while its
// file stays the same one, and the next load starts it again in place
// (module_image.cpp) instead of mapping and relocating it again. An image with
// thread-local data that cannot start again in place, and that the dynamic linker
// keeps mapped all the same, is mapped afresh from a private copy of its file.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/internal.h"
#include "platform/kernel/module_internal.h"
#include "platform/kernel/nls_internal.h"
#include "platform/testing.h"

namespace {

// A file as stat found it: another file, or the same one written since, differs.
struct FileIdentity {
    dev_t dev;
    ino_t ino;
    off_t size;
    timespec modified;
    timespec changed;
};

FileIdentity IdentityOf(const struct stat& st) {
    return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool SameFile(const FileIdentity& v, const struct stat& st) {
    return v.dev == st.st_dev && v.ino == st.st_ino && v.size == st.st_size &&
           v.modified.tv_sec == st.st_mtim.tv_sec && v.modified.tv_nsec == st.st_mtim.tv_nsec &&
           v.changed.tv_sec == st.st_ctim.tv_sec && v.changed.tv_nsec == st.st_ctim.tv_nsec;
}

// A private copy of an image file, kept open while its image may be mapped: the name
// the image is mapped under names the open file, and no other while it is open.
class ImageCopy {
public:
    ImageCopy() = default;
    explicit ImageCopy(int fd) : fd_(fd) {}
    ImageCopy(ImageCopy&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    ImageCopy& operator=(ImageCopy&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ImageCopy(const ImageCopy&) = delete;
    ImageCopy& operator=(const ImageCopy&) = delete;
    ~ImageCopy() {
        if (fd_ >= 0) close(fd_);
    }
    explicit operator bool() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    std::string Name() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_ = -1;
};

struct Module {
    HMODULE base = nullptr;
    void* dl = nullptr;                // dlopen handle; null for in-process modules
    std::string hostPath;              // the image file, for images loaded with dlopen
    std::string dlName;                // the name the dynamic linker knows the image by
    ImageCopy copy;                    // the private copy it was mapped from, if any
    bool threadLocals = false;         // the image has thread-local data
    std::u16string path;               // the Windows path it was loaded from
    std::vector<plat::ModuleExportEntry> exports;  // in-process modules
    PDLL_ENTRY entry = nullptr;
    long refs = 0;
    bool pinned = false;
    std::unique_ptr<char[]> identity;  // the address that is the HMODULE of an in-process module
    plat::KeptImagePtr kept;  // how the image starts again once freed; null: it is unmapped
    FileIdentity file{};                    // the image file as it was mapped
};

struct Registration {
    std::u16string path;  // canonical Windows path
    std::vector<plat::ModuleExportEntry> exports;
    PDLL_ENTRY entry = nullptr;
};

// The loader lock: held across entry-point calls, re-entrant so that an entry
// point may load or free other modules, as on Windows.
std::recursive_mutex g_loaderLock;

std::vector<std::unique_ptr<Module>>& Loaded() {
    static auto* v = new std::vector<std::unique_ptr<Module>>;
    return *v;
}
std::vector<Registration>& Registrations() {
    static auto* v = new std::vector<Registration>;
    return *v;
}
std::u16string& ProgramPathOverride() {
    static auto* s = new std::u16string;
    return *s;
}
// Exports that GetProcAddress does not find: {canonical module path, export name}.
std::vector<std::pair<std::u16string, std::string>>& HiddenExports() {
    static auto* v = new std::vector<std::pair<std::u16string, std::string>>;
    return *v;
}

bool IsHidden(const std::u16string& modulePath, LPCSTR name) {
    if (IS_INTRESOURCE(name)) return false;
    for (const auto& [path, hidden] : HiddenExports()) {
        if (hidden == name && plat::EqualNoCase(path, modulePath)) return true;
    }
    return false;
}

// Folders that replace the program's folder while a module loaded with
// LOAD_WITH_ALTERED_SEARCH_PATH is being loaded by this thread.
thread_local std::vector<std::u16string> t_alteredFolders;

// The spooler reaches drivers' config modules through this loader.
void* LoaderLoad(const std::u16string& winPath) { return LoadLibraryW(winPath.c_str()); }
void* LoaderFind(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
void LoaderRelease(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

void UnmapRetired();

const bool g_hooked = [] {
    plat::SetModuleCalls({&LoaderLoad, &LoaderFind, &LoaderRelease});
    plat::OnRootChange([] {
        std::lock_guard<std::recursive_mutex> lock(g_loaderLock);
        Registrations().clear();
        ProgramPathOverride().clear();
        HiddenExports().clear();
        UnmapRetired();
    });
    return true;
}();

bool IsSep(char16_t c) { return c == u'\\' || c == u'/'; }

std::u16string FileNameOf(std::u16string_view path) {
    size_t i = path.find_last_of(u"\\/");
    return std::u16string(i == std::u16string_view::npos ? path : path.substr(i + 1));
}

std::u16string FolderOf(std::u16string_view path) {
    size_t i = path.find_last_of(u"\\/");
    if (i == std::u16string_view::npos) return u"";
    std::u16string dir(path.substr(0, i));
    if (dir.size() == 2 && dir[1] == u':') dir += u'\\';
    return dir;
}

std::u16string Join(std::u16string dir, std::u16string_view name) {
    if (!dir.empty() && !IsSep(dir.back())) dir += u'\\';
    return dir + std::u16string(name);
}

// A name with a path part is loaded from there only; a bare name is searched.
bool HasPath(std::u16string_view name) {
    for (char16_t c : name)
        if (IsSep(c)) return true;
    return name.size() >= 2 && name[1] == u':';
}

// Windows appends ".dll" to a module name without extension; a trailing "."
// says the name has no extension.
std::u16string WithDefaultExtension(std::u16string name) {
    std::u16string file = FileNameOf(name);
    if (!file.empty() && file.back() == u'.') {
        name.pop_back();
        return name;
    }
    if (file.find(u'.') == std::u16string::npos) name += u".dll";
    return name;
}

// The Windows path of a host file under the root, also when the root is
// reached through a symbolic link; empty when outside.
std::u16string WindowsPathOfHostFile(const std::string& host) {
    std::u16string w = plat::UnmapPath(host);
    if (!w.empty()) return w;
    std::string root = plat::RootDir();
    if (root.empty()) return u"";
    char resolved[PATH_MAX];
    if (!realpath(root.c_str(), resolved)) return u"";
    std::string real = resolved;
    if (host.size() > real.size() && host.compare(0, real.size(), real) == 0 && host[real.size()] == '/')
        return plat::UnmapPath(root + host.substr(real.size()));
    return u"";
}

// A program of this system installed outside the root, as Windows would name
// it: "C:\Program Files\VDLX\<name>.exe".
std::u16string ProgramOutsideRoot() {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string host = n > 0 ? std::string(exe, size_t(n)) : std::string("vdlx");
    size_t slash = host.find_last_of('/');
    std::u16string name = plat::FromUtf8(slash == std::string::npos ? host : host.substr(slash + 1));
    if (name.size() < 4 || !plat::EqualNoCase(name.substr(name.size() - 4), u".exe")) name += u".exe";
    return u"C:\\Program Files\\VDLX\\" + name;
}

// The Windows path of a library the host linked itself: its place under the
// root, else beside the program outside it.
std::u16string WindowsPathOfImage(const std::string& hostFile) {
    char resolved[PATH_MAX];
    std::string real = realpath(hostFile.c_str(), resolved) ? std::string(resolved) : hostFile;
    std::u16string w = WindowsPathOfHostFile(real);
    if (!w.empty()) return w;
    size_t slash = real.find_last_of('/');
    return Join(FolderOf(ProgramOutsideRoot()),
                plat::FromUtf8(slash == std::string::npos ? real : real.substr(slash + 1)));
}

const void* ProgramBase() {
    static const void* base = [] {
        Dl_info info{};
        auto* phdr = reinterpret_cast<void*>(getauxval(AT_PHDR));
        return (phdr && dladdr(phdr, &info)) ? static_cast<const void*>(info.dli_fbase) : nullptr;
    }();
    return base;
}

// The program's Windows path: its place under the root, else the name the file
// calls give a program of this system installed outside it.
std::u16string ProgramPath(bool* underRoot) {
    if (underRoot) *underRoot = true;
    if (!ProgramPathOverride().empty()) return ProgramPathOverride();
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = 0;
        char resolved[PATH_MAX];
        std::u16string w = WindowsPathOfHostFile(realpath(exe, resolved) ? resolved : exe);
        if (!w.empty()) return w;
    }
    if (underRoot) *underRoot = false;
    return ProgramOutsideRoot();
}

// The image mapped at exactly this address (not one that merely contains it).
bool IsImageBase(const void* p, Dl_info* info) {
    return p && dladdr(p, info) && info->dli_fbase == p;
}

Module* FindByBase(const void* base) {
    for (auto& m : Loaded())
        if (m->base == base) return m.get();
    return nullptr;
}

Module* FindByPath(std::u16string_view canon) {
    for (auto& m : Loaded())
        if (plat::EqualNoCase(m->path, canon)) return m.get();
    return nullptr;
}

Module* FindByFileName(std::u16string_view file) {
    for (auto& m : Loaded())
        if (plat::EqualNoCase(FileNameOf(m->path), file)) return m.get();
    return nullptr;
}

// Same-folder test for canonical Windows paths.
bool SameFolder(std::u16string_view a, std::u16string_view b) {
    std::u16string ca = plat::CanonicalPath(a), cb = plat::CanonicalPath(b);
    while (!ca.empty() && ca.back() == u'\\') ca.pop_back();
    while (!cb.empty() && cb.back() == u'\\') cb.pop_back();
    return !ca.empty() && plat::EqualNoCase(ca, cb);
}

// The folders a bare name is searched in, in order: the program's folder (or
// the folder of a module being loaded with LOAD_WITH_ALTERED_SEARCH_PATH), the
// system folder, the Windows folder and the current folder.
std::vector<std::u16string> SearchFolders() {
    std::vector<std::u16string> dirs;
    if (!t_alteredFolders.empty()) {
        dirs.push_back(t_alteredFolders.back());
    } else {
        bool underRoot = false;
        std::u16string program = ProgramPath(&underRoot);
        if (underRoot) dirs.push_back(FolderOf(program));
    }
    plat::MachineProfile p = plat::Profile();
    dirs.push_back(p.systemDir);
    dirs.push_back(p.windowsDir);
    dirs.push_back(plat::CurrentDirectory());
    std::vector<std::u16string> unique;
    for (auto& d : dirs) {
        bool seen = false;
        for (auto& u : unique) seen = seen || SameFolder(u, d);
        if (!seen && !d.empty()) unique.push_back(d);
    }
    return unique;
}

// The machine type of this platform's own image: a module of another machine
// is not an image this process can load.
Elf64_Half HostMachine() {
    static Elf64_Half machine = [] {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<const void*>(&HostMachine), &info) || !info.dli_fbase) return Elf64_Half(0);
        Elf64_Ehdr eh;
        std::memcpy(&eh, info.dli_fbase, sizeof eh);
        return eh.e_machine;
    }();
    return machine;
}

// ERROR_SUCCESS when the file is a shared image of this machine.
DWORD CheckImage(const std::string& host) {
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_MOD_NOT_FOUND;
    unsigned char head[sizeof(Elf64_Ehdr)];
    ssize_t n = pread(fd, head, sizeof head, 0);
    close(fd);
    if (n != ssize_t(sizeof head) || std::memcmp(head, ELFMAG, SELFMAG) != 0 || head[EI_CLASS] != ELFCLASS64 ||
        head[EI_DATA] != ELFDATA2LSB)
        return ERROR_BAD_EXE_FORMAT;
    Elf64_Ehdr eh;
    std::memcpy(&eh, head, sizeof eh);
    if (eh.e_type != ET_DYN || eh.e_machine != HostMachine()) return ERROR_BAD_EXE_FORMAT;
    return ERROR_SUCCESS;
}

// What CheckImage found for a file, kept while the file is the same one: a module
// loaded and freed again and again (or refused again and again) is looked at once.
struct ImageVerdict {
    FileIdentity file;
    DWORD verdict;
};

// CheckImage's answer for the file as stat found it, from the kept verdicts when the
// file has not changed since (the loader lock is held).
DWORD CheckImageOnce(const std::string& host, const struct stat& st) {
    static std::unordered_map<std::string, ImageVerdict> kept;
    auto it = kept.find(host);
    if (it != kept.end() && SameFile(it->second.file, st)) return it->second.verdict;
    const DWORD verdict = CheckImage(host);
    if (kept.size() >= 256) kept.clear();
    kept[host] = ImageVerdict{IdentityOf(st), verdict};
    return verdict;
}

// What a dlopen failure means on Windows: a missing dependency is a missing
// module, a missing import a missing procedure, anything else a bad image.
DWORD DlopenError() {
    const char* e = dlerror();
    std::string text = e ? e : "";
    if (text.find("undefined symbol") != std::string::npos) return ERROR_PROC_NOT_FOUND;
    if (text.find("cannot open shared object file") != std::string::npos) return ERROR_MOD_NOT_FOUND;
    return ERROR_BAD_EXE_FORMAT;
}

// The load address of an image and the name the dynamic linker knows it by.
const void* BaseOfHandle(void* dl, std::string* name) {
    link_map* lm = nullptr;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &lm) != 0 || !lm) return nullptr;
    Dl_info info{};
    if (!dladdr(lm->l_ld, &info)) return nullptr;
    *name = lm->l_name ? lm->l_name : "";
    return info.dli_fbase;
}

// Whether the image is still mapped at that address under that name.
bool MappedAs(const void* base, const std::string& name) {
    // Asked of the loader's own list: opening the file again to ask would cost
    // system calls.
    Dl_info info{};
    return IsImageBase(base, &info) && info.dli_fname && name == info.dli_fname;
}

// Images with thread-local data that were freed and that the dynamic linker keeps
// mapped all the same: for the thread-local objects of a thread still to destroy in
// it, or for another reference the host holds. Such an image is not fresh (neither
// its data nor other threads' blocks of it), yet a load of its file answers with it.
struct Lingering {
    const void* base;
    std::string dlName;
    ImageCopy copy;
};
std::vector<Lingering>& LingeringImages() {
    static auto* v = new std::vector<Lingering>;
    return *v;
}

// Whether the image at this address is one of those; forgets those no longer mapped.
bool IsLingering(const void* base) {
    auto& v = LingeringImages();
    v.erase(std::remove_if(v.begin(), v.end(), [](const Lingering& l) { return !MappedAs(l.base, l.dlName); }),
            v.end());
    for (const Lingering& l : v)
        if (l.base == base) return true;
    return false;
}

// Unmaps an image; its entry registration goes with it unless the image stays
// mapped for another reason (another reference the host holds, a thread's
// thread-local objects still to destroy in it), which the answer tells.
bool UnloadImage(Module* m) {
    if (!m->dl) return false;
    dlclose(m->dl);
    m->dl = nullptr;
    if (MappedAs(m->base, m->dlName)) {
        if (m->threadLocals) LingeringImages().push_back(Lingering{m->base, m->dlName, std::move(m->copy)});
        return true;
    }
    plat::ForgetDllEntry(m->base);
    plat::ForgetResourceImages(m->base);
    return false;
}

// A private copy of an image file, for the dynamic linker to map afresh under a name
// of its own; *copied is the file as it was copied. Empty when it cannot be made.
ImageCopy CopyImageFile(const std::string& host, struct stat* copied) {
    const int in = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return ImageCopy();
    const size_t slash = host.find_last_of('/');
    ImageCopy copy(memfd_create(host.c_str() + (slash == std::string::npos ? 0 : slash + 1), MFD_CLOEXEC));
    if (!copy) copy = ImageCopy(open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0700));
    bool ok = copy && fstat(in, copied) == 0;
    char buffer[65536];
    for (off_t at = 0; ok;) {
        const ssize_t n = pread(in, buffer, sizeof buffer, at);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = write(copy.fd(), buffer + done, size_t(n - done));
            ok = w > 0;
            done += w;
        }
        at += n;
    }
    close(in);
    return ok ? std::move(copy) : ImageCopy();
}

// Images whose last module reference went, kept mapped to be loaded again while
// their file stays the same one.
struct Retired {
    FileIdentity file;
    std::unique_ptr<Module> module;
};
std::vector<Retired>& RetiredImages() {
    static auto* v = new std::vector<Retired>;
    return *v;
}

// Whether the image at this address is one that was freed and stays mapped.
bool IsFreed(const void* base) {
    for (const Retired& r : RetiredImages())
        if (r.module->base == base) return true;
    return IsLingering(base);
}

void UnmapRetired() {
    auto& retired = RetiredImages();
    while (!retired.empty()) {
        std::unique_ptr<Module> m = std::move(retired.back().module);
        retired.pop_back();
        plat::DisarmImage(*m->kept);
        UnloadImage(m.get());
    }
}

void DisarmRetired() {
    std::lock_guard<std::recursive_mutex> lock(g_loaderLock);
    for (Retired& r : RetiredImages()) plat::DisarmImage(*r.module->kept);
}

// Starts a retired image afresh in place and puts it back among the loaded ones.
Module* Restart(std::vector<Retired>::iterator it) {
    std::unique_ptr<Module> m = std::move(it->module);
    RetiredImages().erase(it);
    plat::RestartImage(*m->kept);
    m->entry = plat::DllEntryForBase(m->base);
    Loaded().push_back(std::move(m));
    return Loaded().back().get();
}

// The retired image of this file, started afresh in place; null when there is
// none, or when its file changed or it cannot start afresh in place: it is
// unmapped then, to be mapped anew.
Module* Revive(const std::string& host, const struct stat& st) {
    auto& retired = RetiredImages();
    for (auto it = retired.begin(); it != retired.end(); ++it) {
        if (it->module->hostPath != host) continue;
        if (SameFile(it->file, st) && plat::ImageRestartable(*it->module->kept)) return Restart(it);
        Module* m = it->module.get();
        plat::DisarmImage(*m->kept);
        if (UnloadImage(m) && !m->threadLocals) {
            // Something else holds the image mapped: a new mapping would be this one,
            // its static objects destroyed, so it starts again in place after all.
            m->dl = dlopen(m->dlName.c_str(), RTLD_NOW | RTLD_NOLOAD);
            if (m->dl) return Restart(it);
        }
        retired.erase(it);
        return nullptr;
    }
    return nullptr;
}

// The retired image at this address, reached through another file name; null when
// there is none, or when it cannot start afresh in place (it is let go then).
Module* ReviveByBase(const void* base) {
    auto& retired = RetiredImages();
    for (auto it = retired.begin(); it != retired.end(); ++it) {
        if (it->module->base != base) continue;
        if (plat::ImageRestartable(*it->module->kept)) return Restart(it);
        plat::DisarmImage(*it->module->kept);
        UnloadImage(it->module.get());
        retired.erase(it);
        return nullptr;
    }
    return nullptr;
}

void Remove(Module* m) {
    auto& v = Loaded();
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it->get() == m) {
            std::unique_ptr<Module> doomed = std::move(*it);
            v.erase(it);
            UnloadImage(doomed.get());
            return;
        }
    }
}

// Takes a module whose last reference went out of the loaded ones: an image that
// can start again in place is finished (its static objects destroyed) and kept
// mapped; anything else is unloaded.
void Retire(Module* m) {
    if (!m->dl || !m->kept) {
        Remove(m);
        return;
    }
    auto& v = Loaded();
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it->get() != m) continue;
        std::unique_ptr<Module> kept = std::move(*it);
        v.erase(it);
        plat::FinishImage(*kept->kept);
        const FileIdentity file = kept->file;
        RetiredImages().push_back(Retired{file, std::move(kept)});
        // The process's exit unloads what is still mapped.
        static const bool disarmAtExit = [] { return std::atexit(&DisarmRetired) == 0; }();
        (void)disarmAtExit;
        return;
    }
}

std::unique_ptr<Module> InProcessModule(std::u16string path, std::vector<plat::ModuleExportEntry> exports,
                                        PDLL_ENTRY entry) {
    auto m = std::make_unique<Module>();
    m->identity = std::make_unique<char[]>(16);
    m->base = m->identity.get();
    m->path = std::move(path);
    m->exports = std::move(exports);
    m->entry = entry;
    return m;
}

// How a newly mapped image starts again once freed, made from its file while that is
// still the file that was mapped; null when it cannot be (it is then unmapped at its
// free).
plat::KeptImagePtr KeepImage(void* dl, const std::string& host, const struct stat& mapped) {
    const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    plat::KeptImagePtr kept;
    if (fstat(fd, &st) == 0 && SameFile(IdentityOf(mapped), st)) kept = plat::CaptureImage(dl, fd);
    close(fd);
    return kept;
}

enum class Found { Loaded, Missing, Failed };

// Maps an image file under a name (the file's own, or a copy's) and gives its load
// address and the name the dynamic linker knows it by; null, with *err set, when it
// cannot be mapped.
void* OpenImage(const std::string& name, const std::string& host, std::string* dlName, const void** base,
                DWORD* err) {
    dlerror();
    void* dl = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        // The file may have changed since it was looked at: what it is now tells why.
        const DWORD dlopenErr = DlopenError();
        const DWORD imageErr = CheckImage(host);
        *err = imageErr ? imageErr : dlopenErr;
        return nullptr;
    }
    *base = BaseOfHandle(dl, dlName);
    if (!*base) {
        dlclose(dl);
        *err = ERROR_BAD_EXE_FORMAT;
        return nullptr;
    }
    return dl;
}

// Loads the module at one canonical Windows path, or reports it missing there:
// a registered in-process module first, then a built-in system module in the
// system folder, then the image file. The new module is added with no
// reference yet; *existing tells that the image was already loaded.
Found LoadAt(const std::u16string& canon, Module** out, bool* existing, DWORD* err) {
    *existing = false;
    for (auto& r : Registrations()) {
        if (plat::EqualNoCase(r.path, canon)) {
            Loaded().push_back(InProcessModule(canon, r.exports, r.entry));
            *out = Loaded().back().get();
            return Found::Loaded;
        }
    }
    // The name is looked at before the folder: most names are no system module's.
    if (const plat::BuiltinModule* b = plat::FindBuiltinModule(FileNameOf(canon))) {
        if (SameFolder(FolderOf(canon), plat::SharedProfile()->systemDir)) {
            Loaded().push_back(InProcessModule(Join(FolderOf(canon), b->fileName), b->exports, nullptr));
            *out = Loaded().back().get();
            return Found::Loaded;
        }
    }
    // A module is kept by the path of its names: it outlives any held folder.
    std::string way, host;
    DWORD mapErr = 0, absent = 0;
    if (!plat::MapPath(canon, &way, &mapErr, &absent, &host) || absent) return Found::Missing;
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Found::Missing;
    if (DWORD e = CheckImageOnce(host, st)) {
        *err = e;
        return Found::Failed;
    }
    if (Module* again = Revive(host, st)) {
        *out = again;
        return Found::Loaded;
    }
    std::string dlName;
    const void* base = nullptr;
    void* dl = OpenImage(host, host, &dlName, &base, err);
    if (!dl) return Found::Failed;
    if (Module* same = FindByBase(base)) {
        // The same image reached through another path: one module, one more reference.
        dlclose(dl);
        *out = same;
        *existing = true;
        return Found::Loaded;
    }
    if (Module* again = ReviveByBase(base)) {
        dlclose(dl);
        *out = again;
        return Found::Loaded;
    }
    ImageCopy copy;
    struct stat mapped = st;
    if (IsLingering(base)) {
        // The dynamic linker answered with a freed image it still holds (found by the
        // file's name or its device and inode): a copy of the file is mapped afresh.
        dlclose(dl);
        copy = CopyImageFile(host, &mapped);
        if (!copy) {
            *err = ERROR_NOT_ENOUGH_MEMORY;
            return Found::Failed;
        }
        if (!(dl = OpenImage(copy.Name(), host, &dlName, &base, err))) return Found::Failed;
    }
    auto m = std::make_unique<Module>();
    m->base = const_cast<void*>(base);
    m->dl = dl;
    m->hostPath = host;
    m->dlName = dlName;
    m->threadLocals = plat::ImageHasThreadLocals(dl);
    m->path = canon;
    m->entry = plat::DllEntryForBase(base);
    m->kept = copy ? plat::CaptureImage(dl, copy.fd()) : KeepImage(dl, host, st);
    m->file = IdentityOf(mapped);
    m->copy = std::move(copy);
    Loaded().push_back(std::move(m));
    *out = Loaded().back().get();
    return Found::Loaded;
}

// Takes the first reference of a new module and calls its entry point; a module
// whose entry refuses the attach is detached again and unloaded.
HMODULE Attach(Module* m) {
    m->refs = 1;
    if (m->entry && !m->entry(m->base, DLL_PROCESS_ATTACH, nullptr)) {
        m->entry(m->base, DLL_PROCESS_DETACH, nullptr);
        Remove(m);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    return m->base;
}

HMODULE LoadCanonical(const std::u16string& canon) {
    if (Module* m = FindByPath(canon)) {
        ++m->refs;
        return m->base;
    }
    Module* m = nullptr;
    bool existing = false;
    DWORD err = ERROR_MOD_NOT_FOUND;
    switch (LoadAt(canon, &m, &existing, &err)) {
    case Found::Loaded:
        if (existing) {
            ++m->refs;
            return m->base;
        }
        return Attach(m);
    case Found::Missing:
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    case Found::Failed:
        break;
    }
    SetLastError(err);
    return nullptr;
}

HMODULE SearchAndLoad(const std::u16string& name) {
    if (Module* m = FindByFileName(name)) {
        // A module of that name already loaded answers, wherever it came from.
        ++m->refs;
        return m->base;
    }
    for (auto& dir : SearchFolders()) {
        std::u16string canon = plat::CanonicalPath(Join(dir, name));
        if (canon.empty()) continue;
        Module* m = nullptr;
        bool existing = false;
        DWORD err = ERROR_MOD_NOT_FOUND;
        switch (LoadAt(canon, &m, &existing, &err)) {
        case Found::Loaded:
            if (existing) {
                ++m->refs;
                return m->base;
            }
            return Attach(m);
        case Found::Missing:
            continue;
        case Found::Failed:
            SetLastError(err);
            return nullptr;
        }
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

// The loaded module of a name or path as GetModuleHandleW takes it, or null.
Module* FindByName(LPCWSTR name) {
    std::u16string n = WithDefaultExtension(name);
    if (HasPath(n)) {
        std::u16string canon = plat::CanonicalPath(n);
        return canon.empty() ? nullptr : FindByPath(canon);
    }
    return FindByFileName(n);
}

// dlsym limited to the image itself: Windows looks only at a module's own
// export table, never at the modules it imports from.
void* SymbolOfImage(void* dl, const void* base, const char* name) {
    dlerror();
    void* p = dlsym(dl, name);
    if (!p) return nullptr;
    Dl_info info{};
    if (!dladdr(p, &info) || info.dli_fbase != base) return nullptr;
    return p;
}

void* ExportOf(const std::vector<plat::ModuleExportEntry>& exports, LPCSTR name) {
    for (auto& e : exports) {
        if (IS_INTRESOURCE(name) ? (e.ordinal != 0 && e.ordinal == LOWORD(name)) : e.name == name) return e.address;
    }
    return nullptr;
}

DWORD CopyOut(std::u16string_view text, LPWSTR buffer, DWORD size) {
    if (size == 0 || !buffer) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (text.size() < size) {
        std::memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
        buffer[text.size()] = 0;
        return DWORD(text.size());
    }
    // Cut to size characters with the terminator, as Windows does since Vista.
    std::memcpy(buffer, text.data(), (size - 1) * sizeof(WCHAR));
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

}  // namespace

namespace plat {

std::u16string ModuleFileNameForBase(const void* base) {
    std::lock_guard<std::recursive_mutex> lock(g_loaderLock);
    if (!base || base == ProgramBase()) return ProgramPath(nullptr);
    if (Module* m = FindByBase(base)) return m->path;
    Dl_info info{};
    if (!IsFreed(base) && IsImageBase(base, &info) && info.dli_fname && *info.dli_fname) return WindowsPathOfImage(info.dli_fname);
    return u"";
}

}  // namespace plat

PLATAPI HMODULE WINAPI LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags) try {
    if (!name || !*name || file || (flags & ~DWORD(LOAD_WITH_ALTERED_SEARCH_PATH))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> lock(g_loaderLock);
    std::u16string n = WithDefaultExtension(name);
    if (!HasPath(n)) return SearchAndLoad(n);
    std::u16string canon = plat::CanonicalPath(n);
    if (canon.empty()) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    bool altered = (flags & LOAD_WITH_ALTERED_SEARCH_PATH) != 0;
    if (altered) t_alteredFolders.push_back(FolderOf(canon));
    HMODULE h = LoadCanonical(canon);
    if (altered) t_alteredFolders.pop_back();
    return h;
} PLAT_GUARD(nullptr)

PLATAPI HMODULE WINAPI LoadLibraryW(LPCWSTR name) try { return LoadLibraryExW(name, nullptr, 0); } PLAT_GUARD(nullptr)

PLATAPI HMODULE WINAPI LoadLibraryA(LPCSTR name) try {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::u16string w = plat::AnsiToWide(CP_ACP, name);
    return LoadLibraryExW(w.c_str(), nullptr, 0);
} PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI FreeLibrary(HMODULE module) try {
    std::lock_guard<std::recursive_mutex> lock(g_loaderLock);
    Module* m = FindByBase(module);
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    if (m->pinned || --m->refs > 0) return TRUE;
    if (m->entry) m->entry(m->base, DLL_PROCESS_DETACH, nullptr);
    Retire(m);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) try {
    if (!name) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* p = nullptr;
    bool known = false;
    {
        std::lock_guard<std::recursive_mutex> lock(g_loaderLock);
        const void* base = module ? module : ProgramBase();
        if (Module* m = FindByBase(base)) {
            known = true;
            if (IsHidden(m->path, name))
                p = nullptr;
            else if (!m->dl)
                p = ExportOf(m->exports, name);
            else if (!IS_INTRESOURCE(name))
                p = SymbolOfImage(m->dl, m->base, name);
            else if (std::string byOrdinal = plat::ExportNameForOrdinal(m->base, LOWORD(name)); !byOrdinal.empty())
                p = SymbolOfImage(m->dl, m->base, byOrdinal.c_str());  // ordinals listed in the module's image
        } else {
            // An image the host linked itself (the program, a library it uses).
            Dl_info info{};
            if (base == ProgramBase() || (!IsFreed(base) && IsImageBase(base, &info))) {
                known = true;
                void* dl = base == ProgramBase() ? dlopen(nullptr, RTLD_NOW)
                                                 : dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
                if (dl) {
                    if (!IS_INTRESOURCE(name)) p = SymbolOfImage(dl, base, name);
                    dlclose(dl);
                }
            }
        }
    }
    if (!known) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (!p) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(p);
} PLAT_GUARD(nullptr)

PLATAPI HMODULE WINAPI GetModuleHandleW(LPCWSTR name) try {
    if (!name) return const_cast<void*>(ProgramBase());
    std::lock_guard<std::recursive_mutex> lock(g_loaderLock);
    if (Module* m = FindByName(name)) return m->base;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
} PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module) try {
    constexpr DWORD kKnown = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                             GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
    if (!module) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *module = nullptr;
    if ((flags & ~kKnown) || ((flags & GET_MODULE_HANDLE_EX_FLAG_PIN) &&
                              (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> lock(g_loaderLock);
    Module* m = nullptr;
    const void* base = nullptr;
    if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
        Dl_info info{};
        if (name && dladdr(name, &info) && info.dli_fbase && !IsFreed(info.dli_fbase)) base = info.dli_fbase;
        if (base) m = FindByBase(base);
    } else if (!name) {
        base = ProgramBase();
    } else if ((m = FindByName(name))) {
        base = m->base;
    }
    if (!base) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    if (m && (flags & GET_MODULE_HANDLE_EX_FLAG_PIN)) m->pinned = true;
    else if (m && !(flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) ++m->refs;
    *module = const_cast<void*>(base);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) try {
    std::u16string path = plat::ModuleFileNameForBase(module);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    return CopyOut(path, buffer, size);
} PLAT_GUARD(0)

PLATAPI DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) try {
    std::u16string path = plat::ModuleFileNameForBase(module);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    std::string text = plat::WideToAnsi(CP_ACP, path);
    if (size == 0 || !buffer) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (text.size() < size) {
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return DWORD(text.size());
    }
    std::memcpy(buffer, text.data(), size - 1);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI DisableThreadLibraryCalls(HMODULE module) try {
    // Threads are never announced to entry points here, so there is nothing to turn off.
    std::lock_guard<std::recursive_mutex> lock(g_loaderLock);
    Dl_info info{};
    if (FindByBase(module) || module == ProgramBase() || (!IsFreed(module) && IsImageBase(module, &info)))
        return TRUE;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
} PLAT_GUARD(FALSE)

namespace plattest {

PLATTEST void RegisterModule(const std::u16string& winPath, std::vector<ModuleExport> exports, PDLL_ENTRY entry) {
    std::u16string canon = plat::CanonicalPath(WithDefaultExtension(winPath));
    Registration r;
    r.path = canon;
    r.entry = entry;
    for (auto& e : exports) r.exports.push_back({e.name, e.ordinal, e.address});
    std::lock_guard<std::recursive_mutex> lock(g_loaderLock);
    auto& regs = Registrations();
    for (auto& old : regs) {
        if (plat::EqualNoCase(old.path, canon)) {
            old = std::move(r);
            return;
        }
    }
    regs.push_back(std::move(r));
}

PLATTEST bool UnregisterModule(const std::u16string& winPath) {
    std::u16string canon = plat::CanonicalPath(WithDefaultExtension(winPath));
    std::lock_guard<std::recursive_mutex> lock(g_loaderLock);
    auto& regs = Registrations();
    for (auto it = regs.begin(); it != regs.end(); ++it) {
        if (plat::EqualNoCase(it->path, canon)) {
            regs.erase(it);
            return true;
        }
    }
    return false;
}

PLATTEST void HideExport(const std::u16string& winPath, const std::string& name) {
    std::u16string canon = plat::CanonicalPath(WithDefaultExtension(winPath));
    std::lock_guard<std::recursive_mutex> lock(g_loaderLock);
    HiddenExports().emplace_back(canon, name);
}

PLATTEST void ShowAllExports() {
    std::lock_guard<std::recursive_mutex> lock(g_loaderLock);
    HiddenExports().clear();
}

PLATTEST void SetProgramPath(const std::u16string& winPath) {
    std::lock_guard<std::recursive_mutex> lock(g_loaderLock);
    ProgramPathOverride() = winPath.empty() ? std::u16string() : plat::CanonicalPath(winPath);
}

PLATTEST long LoadedModuleReferences(HMODULE module) {
    std::lock_guard<std::recursive_mutex> lock(g_loaderLock);
    Module* m = FindByBase(module);
    return m ? m->refs : 0;
}

}  // namespace plattest
