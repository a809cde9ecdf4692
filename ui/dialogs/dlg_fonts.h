// TrueType font substitution: feature module 6's dialog hook for the device sheet's
// font page 1009 and the sub-dialog 4004, the font enumeration and its filter, and the
// substitution table of the settings (items 10004/10005).
#pragma once

#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"

// The entry text of the substitution list 2385: the face padded with blanks to 31
// characters, " > ", then the device font name from character 34 on.
#define DLG_FONT_FACE_CCH 31
#define DLG_FONT_DEVICE_AT 34
#define DLG_FONT_ENTRY_CCH (DLG_FONT_DEVICE_AT + 32)

// The parameter of DlgEnumTrueTypeProc: the context, the list the families go to and a
// text buffer of DLG_FONT_ENTRY_CCH characters.
struct DlgFontEnumParam {
    SettingsContext* ctx;
    ControlRecord* list;
    LPWSTR text;
};

// Feature module 6's dialog hook: dialogs 1009 and 4004 go to DlgHandleFontDialogs,
// anything else answers 0.
int DlgFontHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message, WPARAM wParam,
                LPARAM lParam, void* storage);
// The control messages of the two font lists and the Default button; 1 when handled.
int DlgHandleFontDialogs(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                         WPARAM wParam, LPARAM lParam);
// EnumFontFamiliesW callback (param: DlgFontEnumParam). Skips families that are not
// TrueType and vertical families (a face beginning with '@'). For the substitution
// list 2385 it adds "face > substitute"; for any other list the face alone, with the
// entry's index as its item data. Always 1.
int CALLBACK DlgEnumTrueTypeProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM param);
// Rebuilds the substitution table from the entries of list 2385: only faces whose
// substitute is not device font 0 are kept; no such face installs an empty table.
void DlgSaveFontSubstitutions(SettingsContext* ctx, HWND list);
// Count of item 10006 plus count of item 10008 (each a signed 16-bit count).
int DlgGetDeviceFontCount(SettingsContext* ctx);
// The name of device font index, or option font index minus the device fonts, or ""
// beyond both lists (or beyond what a list's block holds).
LPCWSTR DlgGetDeviceFontName(SettingsContext* ctx, int index);
// Installs a table (StgAllocZero records, owned from here on) of count records into
// items 10004/10005; a null table loads the default table (InstLoadDefaultFontTable).
// The table replaced stays alive with the context, so a history restore can bring it
// back. 1 on success; 0 when the table could not be installed (it is freed).
int DlgSetFontSubstitutionTable(SettingsContext* ctx, int count, FontSubstEntry* table);
// The device font the table pairs with the face (first record whose face compares
// equal, case-sensitive), else device font 0, into out (32 characters).
void DlgFindFontSubstitute(SettingsContext* ctx, LPCWSTR face, LPWSTR out);
