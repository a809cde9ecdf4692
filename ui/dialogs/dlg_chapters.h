// Feature module 4 of the interface module: covers, separator sheets and chapter pages.
// The dialogs 1030, 1031, 1043 and 4014 (tray lists with the device's default-tray
// notes), the cover-mark dialog 1042 and the chapter dialog 1044 (the owner-drawn
// chapter list, the chapter tray list and the page list typed by the user).
#pragma once

#include "common/settings/settings.h"

// A page list as the parser builds it: the pages (a 0 ends them) and, beside each, the
// text of its entry ("%d", or "%d-%d" for a range of kind 3).
#define DLG_PAGE_SLOTS 512
#define DLG_PAGE_TEXT_CCH 16
// The most entries a page list expands to, whatever the model allows.
#define DLG_PAGE_LIMIT 511
// The longest page text taken from the page field.
#define DLG_PAGE_FIELD_CCH 513
struct DlgPageList {
    DWORD pages[DLG_PAGE_SLOTS];
    WCHAR texts[DLG_PAGE_SLOTS][DLG_PAGE_TEXT_CCH];
    int32_t count;
};

int DlgChapterHook(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                   LPARAM lParam, void* storage);
// 300 add the typed pages, 301 delete the selected chapter, 302 delete every chapter,
// 303-307 copy the media type of the cover, back cover, separator sheet, chapter sheet
// or reverse cover into the other four. 1 for these, else 0.
int DlgChapterCommand(SettingsContext* ctx, WORD command, void* storage);
// Events 1-3, 25-27 here; the others are the common library's.
int DlgChapterEvent(SettingsContext* ctx, int32_t event, void* param, void* storage);

// Item 996.
int DlgGetChapterCount(SettingsContext* ctx);
// Items 997-999 and 1005-1009 (the trays of kind-0 chapters in order of first use, at
// most eight) and item 1000 (how many distinct trays) from the chapter list.
void DlgCountChapterTrays(SettingsContext* ctx);
// Fills a tray list with the choices of its setting that the model allows, the one
// the device reports as default for the use marked with the note; handled (1).
int DlgFillCoverTrayList(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, WORD defaultTrayItem,
                         LONG bidiBit, UINT noteString);
// Paints one row of a chapter list: number, page or range, kind, tray, print mode.
void DlgDrawChapterRow(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, int ignored,
                       const DRAWITEMSTRUCT* item);

// ---- The page-list parser ----

// Digits, ',' and '-' only.
BOOL DlgCheckPageChars(LPCWSTR text);
// The three parsing steps work on the text in place and append to the list (at most
// limit entries). Each answers the number of entries appended, or -1 with the string
// id of the message in *message: 10073 for a page outside 1-30000 or a malformed
// range, 10065 for more entries than the limit. Ranges expand to their pages; kind-3
// ranges stay one entry each; single pages come from what the ranges left.
int DlgExpandPageRanges(LPWSTR text, DlgPageList* list, int limit, UINT* message);
int DlgParsePageRanges(LPWSTR text, DlgPageList* list, int limit, UINT* message);
int DlgParseSinglePages(LPCWSTR text, DlgPageList* list, int limit, UINT* message);
// The whole text by the kind of item 1002 and the limit of item 994 (never above
// DLG_PAGE_LIMIT): the number of entries, or -1 after the message was shown and the
// page field of dialog 1044 took the focus.
int DlgParsePageList(SettingsContext* ctx, LPWSTR text, DlgPageList* list);
BOOL DlgIsNewPage(const DlgPageList* list, DWORD page);
// Ascending by page; with texts the entries' texts move with their pages. The slots
// from n on are emptied.
void DlgSortPages(DlgPageList* list, int n, BOOL withTexts);
