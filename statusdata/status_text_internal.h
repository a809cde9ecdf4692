// Localised texts of the device-status library: string loading in the language's
// ANSI code page and the maps from status codes and sub-values to string ids.
#pragma once

#include <cstddef>

#include "statusdata/nol_internal.h"

namespace nol {

// One row of a text map: a status code (or item sub-value) and its string id.
// A map ends with code -1.
struct TextMapRow {
    LONG code;
    UINT stringId;
};

// The maps, generated from res/status_text_map.tsv and res/status_item_map.tsv.
extern const TextMapRow kShortTexts[];
extern const TextMapRow kLongTexts[];
extern const TextMapRow kDetailTexts[];
extern const TextMapRow kItemNames[];

// Keys that select a map together with a text kind.
constexpr DWORD kStatusTextKey = 0x0FFFFF01;  // kind 1 short, kind 2 long
constexpr DWORD kDetailTextKey = 0x80000000;  // kind 2
constexpr DWORD kItemNameKey = 0x0FFFFF00;    // kind 2
constexpr DWORD kTextShort = 1;
constexpr DWORD kTextLong = 2;

// The map of a key and text kind, or null.
const TextMapRow* FindTextMap(DWORD key, DWORD kind);

// The language texts are loaded in: the one NolSetLocale chose; before that the
// user's default language when the library has it, else English.
LANGID TextLanguage();
// The ANSI code page of a language: 0, or NOL_ERROR_LANGUAGE when unreadable.
[[nodiscard]] DWORD LanguageCodePage(LANGID language, UINT* codePage);

// String `index` of a string-table block (counted UTF-16 strings): its units start
// at *text (not aligned), *length units long. False when the block ends first.
[[nodiscard]] bool FindCountedString(const BYTE* block, size_t size, UINT index, const BYTE** text, size_t* length);

// Loads string `id` of the text language, converted to its code page, into the
// buffer (at most size - 1 bytes, whole characters, terminated): 0,
// NOL_ERROR_LANGUAGE or NOL_ERROR_NOT_FOUND. *cut tells whether the text was cut.
[[nodiscard]] DWORD LoadText(UINT id, char* buffer, size_t size, bool* cut = nullptr);

// The text of a code through a map: 0, or an error with an empty buffer
// (NOL_ERROR_NOT_FOUND for a null map, a size of 0 or a code without a row).
[[nodiscard]] DWORD TextByCode(const TextMapRow* map, LONG code, char* buffer, size_t size, bool* cut = nullptr);

// Appends text (at most `length` bytes, up to a zero) to a terminated buffer of
// `size` bytes holding `*used` bytes, whole characters of the code page only;
// keeps it terminated. False when not all of the text fitted.
bool AppendText(char* buffer, size_t size, size_t* used, const char* text, size_t length, UINT codePage);

}  // namespace nol
