// Document events and the print query: what the interface module does at the
// steps of a document that GDI reports, the table of localised texts it hands
// the rendering module at every document start (escape 122), and the spooler's
// question whether a queued job's DEVMODE can print.
#pragma once

#include "platform/win32.h"
#include "platform/win32_docevents.h"

// The private escape by which the texts reach the rendering module.
#define UI_STRING_TABLE_ESCAPE 122
// A row of the table: key (u16), string id (u16), the text of at most 260
// characters and its terminator; a row with key 0 ends the table.
#define UI_STRING_ROW_SIZE 526
#define UI_STRING_TEXT_CCH 261

// Body of DrvDocumentEvent: DOCUMENTEVENT_SUCCESS for the events the module
// takes (create DC before and after, document start before and after, page
// start), DOCUMENTEVENT_UNSUPPORTED for every other; only the low 16 bits of the
// event count.
int UiDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID input, ULONG outSize, PVOID output);
// Fills the table from the printer's help resource module and sends it, zero
// row included, to the device context with ExtEscape. Texts that cannot be
// loaded travel empty.
void UiStringTableEscape(HANDLE printer, HDC dc);
// Body of DevQueryPrintEx: FALSE for no information, or when a set-up printer's
// settings cannot take the job's DEVMODE; TRUE otherwise.
BOOL UiDevQueryPrintEx(PDEVQUERYPRINT_INFO info);
