// An entry opened as itself and changed through its handle: a link opened as the
// link, and the attributes and deletion of an open file or folder set by handle.
#pragma once

#include <cstddef>

#include "platform/win32_file.h"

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
