// The rendering module's one-shot bridge to the job-control module at document
// start: the job's user data (user code, owner, passwords, user id, document
// name and, with user authentication, the authentication data) into the items
// that the job-header scripts read.
#pragma once

#include "common/persist/jc_bridge.h"

// The codes asked at document start: 1-5, 8 and 9-11.
constexpr DWORD kGrJobControlRequest = 0x389F;

// Behind the job-control switch: the bridge with the document-start codes. 1.
int GrJobControlAtStart(SettingsContext* ctx, HANDLE printer, DWORD jobId);
// 1 when a connection was opened and the requested codes were asked, else 0.
int GrJobStartBridge(SettingsContext* ctx, HANDLE printer, DWORD jobId, DWORD requestBits);

// One code as ANSI text of at most bufferBytes / 2 characters into out (at least
// bufferBytes / 2 bytes); 1 when the module gave a value.
int GrJcQueryText(HANDLE connection, JcInterface* table, DWORD code, DWORD bufferBytes, char* out);
// One code as UTF-16 text into out of outBytes, when the module's value flags say
// it holds one: 0, -1 without a value, or the module's error.
int GrJcQueryWide(JcInterface* table, DWORD code, DWORD outBytes, LPWSTR out, HANDLE connection);
// The password of code 10 through the secure table, twice transformed, as text
// of at most outBytes - 1 bytes; 1, or 0 when it could not be made (out empty).
int GrJcSecureText(HANDLE printer, char* out, DWORD outBytes, JcSecureInterface* secure, JcInterface* table,
                   HANDLE connection);
// The transform of length input bytes into output of outputSize bytes, with a
// zero byte after them: their length, or -1 when the transform failed or its
// answer does not fit the output.
int GrJcTransform(const void* input, DWORD length, BYTE* output, DWORD outputSize, JcSecureInterface* secure,
                  HANDLE handle);
