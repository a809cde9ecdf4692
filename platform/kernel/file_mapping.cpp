// File mapping: CreateFileMappingW / MapViewOfFile / UnmapViewOfFile over mmap.
// A view keeps its mapping, and the mapping its file, open until unmapped, so the
// file stays in use (share mode, no delete, no truncation) as on Windows.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "platform/kernel/file_internal.h"

namespace {

[[maybe_unused]] const bool kCloseable = (plat::RegisterCloseable(plat::Kind::Mapping), true);

constexpr ULONGLONG kAllocationGranularity = 0x10000;

struct MappingObject : plat::KObject {
    ~MappingObject() override {
        if (file) plat::AddSection(file->dev, file->ino, -1);
    }
    plat::Kind kind() const override { return plat::Kind::Mapping; }
    std::shared_ptr<plat::FileObject> file;
    DWORD protect = 0;
    ULONGLONG size = 0;
};

struct View {
    std::shared_ptr<MappingObject> mapping;
    size_t length = 0;
};

std::mutex g_viewMutex;
std::map<uintptr_t, View>& Views() {
    static auto* m = new std::map<uintptr_t, View>;
    return *m;
}

bool Writable(DWORD protect) { return protect == PAGE_READWRITE || protect == PAGE_EXECUTE_READWRITE; }

// File rights a protection needs.
DWORD NeededAccess(DWORD protect) {
    DWORD need = FILE_READ_DATA;
    if (Writable(protect)) need |= FILE_WRITE_DATA;
    if (protect == PAGE_EXECUTE_READ || protect == PAGE_EXECUTE_READWRITE || protect == PAGE_EXECUTE_WRITECOPY)
        need |= FILE_EXECUTE;
    return need;
}

HANDLE FailMapping(DWORD err) {
    SetLastError(err);
    return nullptr;
}

}  // namespace

PLATAPI HANDLE WINAPI CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maxSizeHigh,
                                         DWORD maxSizeLow, LPCWSTR) try {
    DWORD page = protect & ~DWORD(SEC_COMMIT);
    switch (page) {
        case PAGE_READONLY:
        case PAGE_READWRITE:
        case PAGE_WRITECOPY:
        case PAGE_EXECUTE_READ:
        case PAGE_EXECUTE_READWRITE:
        case PAGE_EXECUTE_WRITECOPY: break;
        default: return FailMapping(ERROR_INVALID_PARAMETER);
    }
    // Only mappings of files are provided; memory backed by the paging file is not.
    auto f = plat::LookupAs<plat::FileObject>(file, plat::Kind::File);
    if (!f) return FailMapping(ERROR_INVALID_HANDLE);
    DWORD need = NeededAccess(page);
    if ((f->access & need) != need || f->pathOnly) return FailMapping(ERROR_ACCESS_DENIED);

    struct stat st;
    if (fstat(f->fd, &st) != 0) return FailMapping(plat::ErrorFromErrno(errno));
    ULONGLONG fileSize = ULONGLONG(st.st_size);
    ULONGLONG size = (ULONGLONG(maxSizeHigh) << 32) | maxSizeLow;
    if (size == 0) {
        // Nothing to map: Windows refuses a mapping of an empty file.
        if (fileSize == 0) return FailMapping(ERROR_FILE_INVALID);
        size = fileSize;
    } else if (size > fileSize) {
        // A writable mapping grows the file; a read-only one cannot.
        if (!Writable(page)) return FailMapping(ERROR_NOT_ENOUGH_MEMORY);
        if (size > ULONGLONG(INT64_MAX) || ftruncate(f->fd, off_t(size)) != 0) return FailMapping(ERROR_DISK_FULL);
    }
    auto m = std::make_shared<MappingObject>();
    m->protect = page;
    m->size = size;
    plat::AddSection(f->dev, f->ino, 1);
    m->file = std::move(f);
    HANDLE h = plat::AddHandle(std::move(m));
    SetLastError(NO_ERROR);
    return h;
} PLAT_GUARD(nullptr)

PLATAPI LPVOID WINAPI MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) try {
    auto m = plat::LookupAs<MappingObject>(mapping, plat::Kind::Mapping);
    if (!m) return FailMapping(ERROR_INVALID_HANDLE);
    // FILE_MAP_ALL_ACCESS carries the copy bit but means a writable view.
    bool write = access & FILE_MAP_WRITE;
    bool copy = !write && (access & FILE_MAP_COPY);
    bool exec = access & FILE_MAP_EXECUTE;
    if (!(access & (FILE_MAP_READ | FILE_MAP_WRITE | FILE_MAP_COPY))) return FailMapping(ERROR_INVALID_PARAMETER);
    if (write && !Writable(m->protect)) return FailMapping(ERROR_ACCESS_DENIED);
    if (exec && !(NeededAccess(m->protect) & FILE_EXECUTE)) return FailMapping(ERROR_ACCESS_DENIED);

    ULONGLONG offset = (ULONGLONG(offsetHigh) << 32) | offsetLow;
    if (offset % kAllocationGranularity) return FailMapping(ERROR_MAPPED_ALIGNMENT);
    if (offset >= m->size) return FailMapping(ERROR_ACCESS_DENIED);
    ULONGLONG length = bytes ? ULONGLONG(bytes) : m->size - offset;
    ULONGLONG end;
    if (__builtin_add_overflow(offset, length, &end) || end > m->size) return FailMapping(ERROR_ACCESS_DENIED);

    int prot = PROT_READ | (write || copy ? PROT_WRITE : 0) | (exec ? PROT_EXEC : 0);
    void* p = mmap(nullptr, size_t(length), prot, copy ? MAP_PRIVATE : MAP_SHARED, m->file->fd, off_t(offset));
    if (p == MAP_FAILED) return FailMapping(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_ACCESS_DENIED);
    std::lock_guard<std::mutex> lock(g_viewMutex);
    Views()[reinterpret_cast<uintptr_t>(p)] = View{std::move(m), size_t(length)};
    return p;
} PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI UnmapViewOfFile(LPCVOID base) try {
    View v;
    {
        std::lock_guard<std::mutex> lock(g_viewMutex);
        auto it = Views().find(reinterpret_cast<uintptr_t>(base));
        if (it == Views().end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        v = std::move(it->second);
        Views().erase(it);
    }
    munmap(const_cast<void*>(base), v.length);
    return TRUE;  // the mapping (and its file) goes with v when nothing else holds it
} PLAT_GUARD(FALSE)
