// SEAM (temporary): the settings helpers the compiler needs before they land on
// main: CmnMapFileForRead with UnmapViewOfFile (over the platform's file mapping)
// and CmnAnsiToWide. Each function here becomes a one-line call of the real one
// when those land; nothing else in the compiler changes.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "common/modeldata/mdl_internal.h"
#include "platform/internal.h"

BOOL MdlMapFile(LPCWSTR path, const BYTE** view, DWORD* size) {
    std::string host;
    DWORD err = 0;
    if (!path || !plat::MapPath(plat::View(path), &host, &err)) return FALSE;
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FALSE;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0 || st.st_size > 0xFFFFFFFFll) {
        close(fd);
        return FALSE;
    }
    void* m = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (m == MAP_FAILED) return FALSE;
    *view = static_cast<const BYTE*>(m);
    *size = DWORD(st.st_size);
    return TRUE;
}

void MdlUnmapFile(const BYTE* view, DWORD size) {
    if (view) munmap(const_cast<BYTE*>(view), size);
}

LPWSTR MdlAnsiToWide(LPWSTR out, LPCSTR text, int length) {
    if (length < 1) length = int(std::strlen(text)) + 1;
    ULONG written = 0;
    RtlMultiByteToUnicodeN(out, ULONG(length) * sizeof(WCHAR), &written, text, ULONG(std::strlen(text) + 1));
    out[length - 1] = 0;
    return out;
}
