// The interface of a UI-control plug-in, as the driver and the plug-ins share it.
//
// The plug-in module hands out its function table through "UICTRLGetInterface" and
// takes it back through "UICTRLDisposeInterface". The driver opens an instance for a
// printer and asks it which of the driver's functions the plug-in provides.
#pragma once

#include "platform/win32.h"

#define UICTRL_VERSION 256
// Features a plug-in may provide.
#define UICTRL_FEATURE_COPY_GUARD 1
#define UICTRL_FEATURE_WATERMARK 2

struct UiControlInterface {
    void* reserved[2];
    BOOL(WINAPI* open)(HANDLE printer, HANDLE* instance);
    void(WINAPI* close)(HANDLE instance);
    // answer: non-zero when the plug-in provides the feature.
    BOOL(WINAPI* query)(HANDLE instance, DWORD feature, DWORD* answer);
};
static_assert(sizeof(UiControlInterface) == 5 * sizeof(void*));

typedef BOOL(WINAPI* PFN_UICTRLGetInterface)(DWORD version, UiControlInterface** table);
typedef void(WINAPI* PFN_UICTRLDisposeInterface)(UiControlInterface* table);
