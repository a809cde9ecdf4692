// An entry opened as itself and changed through its handle: a link opened as the
// link, and the attributes, deletion and security of an open file or folder set by
// handle.
#pragma once

#include <cstddef>

#include "platform/win32_file.h"
#include "platform/win32_security.h"

// CreateFileW opens a link as the link, never what it points to; a link to a folder
// is a folder's entry and opens only with FILE_FLAG_BACKUP_SEMANTICS. A link's handle
// reaches no data; it answers the link's attributes and file id, and a link opened
// as itself is neither made anew nor truncated (ERROR_ACCESS_DENIED).
#define FILE_FLAG_OPEN_REPARSE_POINT 0x00200000

// An information record shorter than its class needs.
#define ERROR_BAD_LENGTH 24L

typedef BYTE BOOLEAN;

typedef enum _FILE_INFO_BY_HANDLE_CLASS {
    FileBasicInfo = 0,
    FileStandardInfo = 1,
    FileNameInfo = 2,
    FileRenameInfo = 3,
    FileDispositionInfo = 4,
} FILE_INFO_BY_HANDLE_CLASS;

// Times of 0 leave the time as it is (as do -1 and -2, which only steer the updates
// of later operations); attributes of 0 leave the attributes. FILE_ATTRIBUTE_NORMAL
// clears every attribute that can be set.
typedef struct _FILE_BASIC_INFO {
    LARGE_INTEGER CreationTime;
    LARGE_INTEGER LastAccessTime;
    LARGE_INTEGER LastWriteTime;
    LARGE_INTEGER ChangeTime;
    DWORD FileAttributes;
} FILE_BASIC_INFO, *PFILE_BASIC_INFO;
static_assert(sizeof(FILE_BASIC_INFO) == 40);
static_assert(offsetof(FILE_BASIC_INFO, ChangeTime) == 24 && offsetof(FILE_BASIC_INFO, FileAttributes) == 32);

// DeleteFile TRUE marks the file (or empty folder) for deletion: it goes when the last
// handle to it closes, and no new open reaches it meanwhile (ERROR_ACCESS_DENIED).
// FALSE takes the mark back.
typedef struct _FILE_DISPOSITION_INFO {
    BOOLEAN DeleteFile;
} FILE_DISPOSITION_INFO, *PFILE_DISPOSITION_INFO;
static_assert(sizeof(FILE_DISPOSITION_INFO) == 1);

// FileBasicInfo needs FILE_WRITE_ATTRIBUTES on the handle, FileDispositionInfo
// DELETE (ERROR_ACCESS_DENIED without). A record shorter than its class gives
// ERROR_BAD_LENGTH; FILE_ATTRIBUTE_DIRECTORY for a file, a time below -2 or another
// class gives ERROR_INVALID_PARAMETER. Marking for deletion fails with
// ERROR_ACCESS_DENIED for a read-only or mapped file or a drive's root, and with
// ERROR_DIR_NOT_EMPTY for a folder that holds anything. The stand-in's links keep no
// attributes of their own: attributes set through a link's handle change nothing,
// and never its target.
PLATAPI BOOL WINAPI SetFileInformationByHandle(HANDLE h, FILE_INFO_BY_HANDLE_CLASS infoClass, LPVOID info,
                                               DWORD size);

// The right to a handle that sets an object's SACL.
#define ACCESS_SYSTEM_SECURITY 0x01000000

// The kinds of object whose security SetSecurityInfo reaches through a handle.
typedef enum _SE_OBJECT_TYPE {
    SE_UNKNOWN_OBJECT_TYPE = 0,
    SE_FILE_OBJECT = 1,
    SE_SERVICE = 2,
    SE_PRINTER = 3,
    SE_REGISTRY_KEY = 4,
    SE_LMSHARE = 5,
    SE_KERNEL_OBJECT = 6,
} SE_OBJECT_TYPE;

// Sets the parts of an object's security that info names, on the object the handle
// reaches (a link opened as itself is that link, never its target). Answers
// ERROR_SUCCESS or the error itself; the thread's last error is not the answer.
// Owner and group need a handle with WRITE_OWNER, the DACL WRITE_DAC, the SACL
// ACCESS_SYSTEM_SECURITY (ERROR_ACCESS_DENIED without). A named owner or group that
// is null gives ERROR_INVALID_PARAMETER, a malformed one ERROR_INVALID_SID; a
// malformed ACL ERROR_INVALID_ACL; a DACL that is null grants everyone everything.
// An owner the caller may not assign gives ERROR_INVALID_OWNER. The stand-in keeps
// the security of files and folders only (another type: ERROR_INVALID_PARAMETER, a
// handle that is no file's: ERROR_INVALID_HANDLE), and of that the owner and the DACL;
// as no open checks a DACL here, a DACL change is checked against the kept one when it
// is set (ERROR_ACCESS_DENIED, as SetFileSecurityW). Its links keep no security of
// their own: a set through a link's handle changes nothing.
PLATAPI DWORD WINAPI SetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID owner,
                                     PSID group, PACL dacl, PACL sacl);
