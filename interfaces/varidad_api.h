// The entries of the remote-configuration module "VARIDAD.dll" of the system folder, as
// the driver and the module share them. On a terminal server the module reaches the
// machine from which a user works: a printer shown for that machine has its files,
// printer data and DEVMODE there. Every entry answers 0 on success, else an error code.
#pragma once

#include "platform/win32.h"

// Server types: a printer of the remote machine (17), a printer the remote machine
// reaches through a print server (18, the only type with a DEVMODE to fetch), and one
// whose saved information is only to be cleared (19).
#define TOL_SERVER_LOCAL 17
#define TOL_SERVER_SERVED 18
#define TOL_SERVER_CLEAR_ONLY 19
// The buffers of TolGetServerType: the remote printer's name (UTF-16) and the server
// data, and the connection data of the connect calls.
#define TOL_NAME_BYTES 520
#define TOL_BLOCK_BYTES 512

// The server type in the low 8 bits; 0: the printer has no remote configuration.
typedef DWORD (*TolGetServerTypeFn)(LPCWSTR printer, DWORD nameBytes, DWORD dataBytes, LPWSTR remoteName,
                                    BYTE* serverData);
typedef DWORD (*TolSaveInformationClearFn)(LPCWSTR printer, BYTE serverType);
typedef DWORD (*TolPrintConfigConnectExFn)(BYTE serverType, HANDLE* connection, BYTE* data, const BYTE* serverData,
                                           DWORD* state);
typedef DWORD (*TolPrintConfigConnectFn)(BYTE serverType, HANDLE* connection, BYTE* data);
typedef DWORD (*TolPrintConfigDisConnectFn)(HANDLE connection, BYTE* data, BYTE serverType);
typedef DWORD (*TolClientOSTypeFn)(HANDLE connection, BYTE serverType, OSVERSIONINFOW* info);
// A remote path begins with "%SystemDrive%", "%SystemRoot%" or "%Driver%" (the remote
// driver folder, asked with the remote printer's name) or a drive; a file that the
// remote machine does not have has the size 0.
typedef DWORD (*TolRegFileGetSizeFn)(HANDLE connection, BYTE serverType, LPCSTR remotePath, BYTE one,
                                     LPCSTR remotePrinter, DWORD* size);
// The remote file copied to the local path (which may begin with "%SystemDrive%");
// size: the one TolRegFileGetSize answered.
typedef DWORD (*TolGetDataFileFn)(HANDLE connection, BYTE serverType, LPCSTR remotePath, LPCSTR localPath,
                                  void* reserved1, void* reserved2, DWORD size);
typedef DWORD (*TolDevmodeSizeFn)(HANDLE connection, BYTE serverType, LPCSTR printer, DWORD* size);
typedef DWORD (*TolDevmodeFn)(HANDLE connection, BYTE serverType, LPCSTR printer, DWORD size, BYTE* buffer);
// The remote DEVMODE handed to the named entry of the interface module at path.
typedef DWORD (*TolSetDevmodeFn)(BYTE serverType, LPCWSTR printer, LPCWSTR module, LPCSTR entry, DWORD a, DWORD b);
// The printer-data entries (key "PrinterDriverData") have the types of the common
// library's loader: TolGetPrinterDataSizeFn and TolGetPrinterDataFn.
