// SEAM (temporary): the platform calls and settings helpers the compiler needs
// before they land on main: GetACP / IsDBCSLeadByteEx (platform code pages),
// CmnMapFileForRead / UnmapViewOfFile (settings helpers over the platform's file
// mapping) and CmnAnsiToWide. Each function here is replaced by a one-line call
// of the real one when those land; nothing else in the compiler changes.
#include <fcntl.h>
#include <iconv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "common/modeldata/mdl_internal.h"
#include "platform/internal.h"

UINT MdlSystemCodePage(void) { return plat::Profile().acp; }

BOOL MdlIsLeadByte(UINT codePage, BYTE b) {
    switch (codePage) {
        case 932:
            return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        case 936:
        case 949:
        case 950:
            return b >= 0x81 && b <= 0xFE;
        default:
            return FALSE;
    }
}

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
    std::memset(out, 0, size_t(length) * sizeof(WCHAR));
    char name[16];
    std::snprintf(name, sizeof name, "CP%u", MdlSystemCodePage());
    iconv_t cd = iconv_open("UTF-16LE", name);
    size_t inLeft = std::strlen(text) + 1;
    size_t outLeft = size_t(length) * sizeof(WCHAR);
    if (cd != iconv_t(-1)) {
        char* in = const_cast<char*>(text);
        char* o = reinterpret_cast<char*>(out);
        iconv(cd, &in, &inLeft, &o, &outLeft);
        iconv_close(cd);
    }
    out[length - 1] = 0;
    return out;
}
