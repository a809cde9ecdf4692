// The interface of the background-pattern plug-in, as the driver and the plug-in share it.
//
// The plug-in module hands out its function table through "TBUIGetInterface" (0:
// success) and takes it back through "TBUIDisposeInterface". The driver makes one
// instance per open device sheet and asks it for the property page of the sheet.
#pragma once

#include <cstddef>

#include "platform/win32.h"

#define TBUI_VERSION 256
// The request's fixed words: its kind and its version.
#define TBUI_REQUEST_KIND 17
#define TBUI_REQUEST_VERSION 1

// What the driver tells the plug-in when it asks for the page.
struct PluginPageRequest {
    DWORD size;  // 40
    LPCWSTR printerName;
    DWORD defaults;  // 0 for a document sheet of the user default, else 1
    DWORD colour;    // 1 for a colour device
    DWORD authenticationMode;
    WORD modelCodes[3];
    WORD kind;     // TBUI_REQUEST_KIND
    WORD version;  // TBUI_REQUEST_VERSION
};
static_assert(sizeof(PluginPageRequest) == 40);
static_assert(offsetof(PluginPageRequest, printerName) == 8);
static_assert(offsetof(PluginPageRequest, defaults) == 16);
static_assert(offsetof(PluginPageRequest, authenticationMode) == 24);
static_assert(offsetof(PluginPageRequest, modelCodes) == 28);
static_assert(offsetof(PluginPageRequest, kind) == 34);
static_assert(offsetof(PluginPageRequest, version) == 36);

// The function table. Slot 0 is not used by the driver; the page slot answers 0 on
// success.
struct TbuiInterface {
    void* reserved;
    LONG(WINAPI* createInstance)(HANDLE* instance);
    void(WINAPI* destroyInstance)(HANDLE instance);
    LONG(WINAPI* createPage)(const PluginPageRequest* request, HPROPSHEETPAGE* page, HANDLE instance);
};
static_assert(sizeof(TbuiInterface) == 4 * sizeof(void*));

typedef LONG(WINAPI* PFN_TBUIGetInterface)(DWORD version, TbuiInterface** table);
typedef void(WINAPI* PFN_TBUIDisposeInterface)(TbuiInterface* table);
