// Information set through an open handle: the attributes and times of the entry
// the handle reaches, and its deletion when the last handle to it closes.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/kernel/file_internal.h"
#include "platform/win32_fileinfo.h"

namespace {

BOOL Fail(DWORD err) {
    SetLastError(err);
    return FALSE;
}

// The attributes a basic-information record may change; the others are the file
// system's own.
constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A time to set: 0 leaves it, -1 and -2 only steer later updates (nothing to do
// here), anything else is set.
struct timespec TimeToSet(LONGLONG t) {
    if (t <= 0) return timespec{0, UTIME_OMIT};
    return plat::TimespecFromFileTime(ULONGLONG(t));
}

DWORD SetBasic(plat::FileObject& f, const FILE_BASIC_INFO& in) {
    if (!(f.access & FILE_WRITE_ATTRIBUTES)) return ERROR_ACCESS_DENIED;
    for (LONGLONG t : {in.CreationTime.QuadPart, in.LastAccessTime.QuadPart, in.LastWriteTime.QuadPart,
                       in.ChangeTime.QuadPart})
        if (t < -2) return ERROR_INVALID_PARAMETER;
    struct stat st;
    if (fstat(f.fd, &st) != 0) return plat::ErrorFromErrno(errno);
    const bool folder = S_ISDIR(st.st_mode);
    if ((in.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !folder) return ERROR_INVALID_PARAMETER;
    if ((in.FileAttributes & FILE_ATTRIBUTE_TEMPORARY) && folder) return ERROR_INVALID_PARAMETER;
    // The stand-in's links carry nothing that could be set; their targets are not theirs.
    if (f.link) return 0;
    // The open file by its descriptor's name, which leads to it wherever it is now.
    const std::string path = "/proc/self/fd/" + std::to_string(f.fd);
    if (in.FileAttributes) {
        const DWORD old = plat::KeptAttributesAt(path, st);
        const DWORD attributes = (old & ~kSettable) | (in.FileAttributes & kSettable);
        if (!plat::StoreNameAttributes(path, attributes)) return plat::ErrorFromErrno(errno);
        if (!folder && chmod(path.c_str(), plat::ModeWithAttributes(st.st_mode, attributes)) != 0)
            return plat::ErrorFromErrno(errno);
    }
    struct timespec times[2] = {TimeToSet(in.LastAccessTime.QuadPart), TimeToSet(in.LastWriteTime.QuadPart)};
    if ((times[0].tv_nsec != UTIME_OMIT || times[1].tv_nsec != UTIME_OMIT) &&
        utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        return plat::ErrorFromErrno(errno);
    return 0;
}

}  // namespace

PLATAPI BOOL WINAPI SetFileInformationByHandle(HANDLE h, FILE_INFO_BY_HANDLE_CLASS infoClass, LPVOID info,
                                               DWORD size) try {
    auto f = plat::LookupAs<plat::FileObject>(h, plat::Kind::File);
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    if (!info) return Fail(ERROR_NOACCESS);
    switch (infoClass) {
        case FileBasicInfo: {
            if (size < sizeof(FILE_BASIC_INFO)) return Fail(ERROR_BAD_LENGTH);
            FILE_BASIC_INFO in;
            std::memcpy(&in, info, sizeof in);
            if (DWORD err = SetBasic(*f, in)) return Fail(err);
            return TRUE;
        }
        case FileDispositionInfo: {
            if (size < sizeof(FILE_DISPOSITION_INFO)) return Fail(ERROR_BAD_LENGTH);
            if (!(f->access & DELETE)) return Fail(ERROR_ACCESS_DENIED);
            const bool deleting = static_cast<const FILE_DISPOSITION_INFO*>(info)->DeleteFile != 0;
            if (DWORD err = plat::MarkForDeletion(*f, deleting)) return Fail(err);
            return TRUE;
        }
        default: return Fail(ERROR_INVALID_PARAMETER);
    }
} PLAT_GUARD(FALSE)
