// Default settings of a context, the printer's stored DEVMODE, the refresh pass that
// merges a caller's DEVMODE, the defaults image and the item fix-ups of option queries.
// Included by settings.h; not included on its own.
#pragma once

// Refresh flags (the flags word of StgRefreshSettings, kept in the settings state).
#define STG_REFRESH_RUN 0x2000008u            // at least one bit, or the pass does nothing
#define STG_REFRESH_WORK_PROMPT 0x4u          // wdmCtrlWorkPrompt := 1; synchronise at the end
#define STG_REFRESH_KEEP_NOTICES 0x400000u    // keep the job-complete and job-error notice bits
#define STG_REFRESH_NO_LOCKED_METHOD 0x10000u // do not restore the locked print method
#define STG_REFRESH_IMAGE_FORM 0x20000u       // image-form jobs print without scaling
#define STG_REFRESH_BACKGROUND 0x1023000cu    // the background-pattern plug-in check
#define STG_REFRESH_LOCKS 0xc220004u          // lock data, printer-data item class 1
#define STG_REFRESH_UI_PLUGINS 0x10220004u    // the UI-control plug-ins
#define STG_REFRESH_ITEM_RULES 0x1d220004u    // every item rule
#define STG_REFRESH_QUIET 0x10000000u         // item 1010 and the printer-data class left alone
#define STG_REFRESH_SYNC 0x40000000u          // synchronise the DEVMODE and the items at the end
#define STG_REFRESH_ALL 0xffffffffu

// A new settings buffer for a context of the kind (0-3), or null (null context or no
// memory). The context's own buffer pointer is left as it was. In the rendering
// module a buffer taken from the printer's stored DEVMODE keeps its extended item
// block as it was read; the other modules reset it to the model's defaults.
SettingsBuffer* StgBuildDefaultSettings(SettingsContext* ctx, int kind);
// The full defaults of the context's current buffer.
void StgInitDefaultSettings(SettingsContext* ctx);
// The private state bytes to their defaults, the interface build's way in its flavour.
void DmInitPrivateState(SettingsContext* ctx);
// The same by the build: the interface build takes the job-binder and preview bytes
// from the installed programs, the others write 0 for them.
void DmInitPrivateStateAs(SettingsContext* ctx, BOOL interfaceBuild);
// The private header and every item to the model's default, the interface build's way
// in its flavour.
void StgApplyItemDefaults(SettingsContext* ctx);
// The same by the build: the interface build keeps no item for an administrator lock
// and takes the language items from the help file of the driver information, the
// others from the printer's "HelpFileName".
void StgApplyItemDefaultsAs(SettingsContext* ctx, BOOL interfaceBuild);
// Every extended-block item from 723 on to its model default, then the driver version.
void StgResetExtendedDefaults(SettingsContext* ctx);
// wdmDriverVersion (1249) := the driver's version text.
void StgSetDriverNameItem(SettingsContext* ctx);
// The item := its node default, written as a value code.
void StgResetItemToDefault(SettingsContext* ctx, ItemDescriptor* item);
// The spooler's printer DEVMODE over the context's, when it is exactly current.
void DmLoadPrinterDevmode(SettingsContext* ctx);
// Merges a caller's DEVMODE (or none) into the context by the flags; 1, or 0 when the
// scratch copy cannot be allocated (nothing changed).
int StgRefreshSettings(SettingsContext* ctx, const void* devmode, DWORD flags);
// The interface module's own steps of the merge.
struct StgRefreshSteps {
    // The scratch copy once the caller's DEVMODE is in it (the compact choice block); a
    // STG_REFRESH_SYNC it adds to the stored flags joins the flags of the merge.
    void (*decodeScratch)(SettingsContext* ctx, void* scratch);
    // After the installed-program state bytes: the user-code provider and the
    // job-control items.
    void (*afterInstalledBytes)(SettingsContext* ctx, DWORD flags);
};
// StgRefreshSettings with those steps (none for null); the refreshed-settings event then
// carries the address of the flags instead of their value.
int StgRefreshSettingsWith(SettingsContext* ctx, const void* devmode, DWORD flags, const StgRefreshSteps* steps);
// The user-code defaults of the settings INI "Vinsk.ini"; 0 without memory.
int StgLoadUserCodeDefaults(SettingsContext* ctx);
// Switched off in this build: answers 1 and does nothing.
int StgApplyUserCodeDefaults(SettingsContext* ctx);
// Option-query fix-ups.
void StgFixFinisherNoPunch(int finisherCode, SettingsContext* ctx);
void StgMapOneStepSource(WORD itemId, int replyValue, int* outFlag, SettingsContext* ctx);
// qdmOther (10274) from the driver type.
void StgSetDefaultOptionText(SettingsContext* ctx);
// The defaults image of the context (the DefaultsBuffer, "LockDefaultData" and the
// printer's default section) made anew from the stored defaults; the live settings
// stay as they are. 0 when the temporary copy cannot be allocated.
int StgRefreshDefaultsImage(SettingsContext* ctx);
// Zeroes the secret items (passwords and network keys) of an image.
void StgClearSecretItems(SettingsContext* ctx, SettingsBuffer* image);
// Zeroes the listed items of an image (unknown ids and a null image are passed over).
void StgClearItemsIn(SettingsContext* ctx, SettingsBuffer* image, const WORD* ids, size_t count);
// The follow-up of a paper change: kind 1 the paper items and zoom, kind 3 the user
// size of item 8, kind 4 that of item 46.
void StgUpdatePaperDependents(SettingsContext* ctx, int kind);
