// Installed plug-ins: listed per kind from the registry and the plug-in list file of
// the driver folder, the printer's own list in its printer data, and the questions
// the settings code asks of them.
#pragma once

#include "common/settings/settings.h"

// The background-pattern plug-in's identifier, the same in the registry, the list
// file and the printer data.
#define PLG_BACKGROUND_PLUGIN_ID "com.quarn.vdlx.tarvoui"

struct PluginRecord {
    LPSTR id;
    LPSTR name;         // null when absent
    LPSTR installPath;  // null when absent
    DWORD forceRaw;
    DWORD perPrinter;
};

struct PluginList {
    DWORD count;
    PluginRecord** records;
};

struct PluginNameList {
    DWORD count;
    LPSTR* names;
};

BOOL PlgHasBackgroundPlugin(SettingsContext* ctx);
// dst: 260 bytes or null.
BOOL PlgGetBackgroundPluginPath(SettingsContext* ctx, LPSTR dst);
void PlgQueryUiControlPlugins(SettingsContext* ctx);
BOOL PlgReadPluginIdCount(HANDLE printer, DWORD* count, SettingsContext* ctx);
// dst: 260 bytes.
BOOL PlgReadPluginId(HANDLE printer, LPWSTR dst, SettingsContext* ctx, DWORD index);

// The list of a kind, or null when no source has one. driverFolder: without a
// trailing "\".
PluginList* PlgBuildPluginList(LPCSTR kind, LPCSTR driverFolder);
PluginNameList* PlgEnumPluginKeys(HKEY root, LPCSTR keyPath);
BOOL PlgReadRegistryPlugins(PluginList* list, LPCSTR kind, const PluginNameList* names);
LPSTR PlgReadRegString(HKEY key, LPCSTR valueName);
PluginNameList* PlgReadIniPluginIds(LPCSTR path, LPCSTR kind, const PluginNameList* registryNames);
BOOL PlgIsNameInList(LPCSTR name, const PluginNameList* list);
BOOL PlgReadIniPlugins(PluginList* list, LPCSTR path, LPCSTR driverFolder, const PluginNameList* ids);
LPSTR PlgReadIniString(LPCSTR path, LPCSTR section, LPCSTR key);
LPSTR PlgReadIniInstallPath(LPCSTR path, LPCSTR section, LPCSTR driverFolder);
void PlgClearRecord(PluginRecord* record);
BOOL PlgFreePluginList(PluginList* list);
BOOL PlgFreeNameList(PluginNameList* list);
BOOL PlgFreeMemory(void* block);
