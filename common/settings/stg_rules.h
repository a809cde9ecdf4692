// Small rules about single settings that many parts of the driver share: length
// units, locale defaults, charsets, languages, text characters, tray items, the
// print-notification capabilities and the rule pass over every item.
// Included by settings.h; not included on its own.
#pragma once

// ---- Length units ----
// Lengths are stored in 1200-dpi device units and shown in display units. A unit flag
// chooses the display unit: bit 0 tenths of a millimetre, bit 1 hundredths of an inch.
// Every conversion is done in 64-bit arithmetic; a result beyond 32 bits answers
// 0xffffffff, a zero resolution answers 0.
#define STG_UNIT_TENTH_MM 1u
#define STG_UNIT_HUNDREDTH_INCH 2u

DWORD StgDotsToTenthMm(DWORD dots, DWORD dpi);
// 0 when dpi is below 100.
DWORD StgDotsToHundredthInch(DWORD dots, DWORD dpi);
DWORD StgTenthMmToDots(DWORD tenthMm, DWORD dpi);
DWORD StgHundredthInchToDots(DWORD hundredthInch, DWORD dpi);
// value at fromDpi converted to toDpi, truncated; 0 when either resolution is 0.
DWORD StgRescaleUnits(DWORD value, DWORD fromDpi, DWORD toDpi);
// The smallest n whose conversion back to hundredths of an inch reaches value.
DWORD StgHundredthInchToTenthMm(DWORD hundredthInch);
DWORD StgTenthMmToHundredthInch(DWORD tenthMm);
// Display units to dots at dpi, through 1200-dpi units rounded down to an even count
// that converts back to no more than value; 0 for a flag without bit 0 or 1 and for a
// resolution that is not positive.
DWORD StgUserUnitsToDots(DWORD unitFlag, DWORD value, LONG dpi);
// Dots at dpi to display units, rounded up: the smallest count whose conversion back
// reaches the dots. 0 for a negative value, a resolution that is not positive or a
// flag without bit 0 or 1.
DWORD StgDotsToUserUnits(DWORD unitFlag, LONG value, LONG dpi);
// The unit flag of the context's display unit (item 171).
DWORD StgGetUnitFlag(SettingsContext* ctx);
// 1200-dpi units (the item's value code when itemId is not 0, else value) in display
// units; 0 when value is negative.
DWORD StgItemToUserUnits(SettingsContext* ctx, WORD itemId, LONG value);
// Display units in 1200-dpi units, also written to the item as a value code when
// itemId is not 0; 0 when value is negative.
DWORD StgUserUnitsToItem(SettingsContext* ctx, WORD itemId, LONG value);
// The user-size limits of items 916 (width) and 917 (length) in display units, the
// minimum rounded up and the maximum rounded down, so that each converts back inside
// the device limits. 1 for those items, 0 for any other (nothing written).
int StgGetFreeSizeLimits(SettingsContext* ctx, WORD itemId, LONG* min, LONG* max);
// 1 when the display unit is hundredths of an inch and the paper size is custom (256).
int StgIsInchCustomPaper(SettingsContext* ctx);
// The range of a control's length in display units: the feature modules' limits for
// the control when one answers (event 46), else the numeric range of the control's
// node, the minimum rounded up and the maximum rounded down. Non-zero when a range
// was written; nothing is written otherwise.
int StgGetNodeRangeInUnits(SettingsContext* ctx, ControlRecord* control, LONG* min, LONG* max);

// ---- Locale and the model INI ----
// 1, 2 or 5 from the first digit of the user default locale's country code, else 0.
WORD StgGetLocaleCountry(SettingsContext* ctx);
// Countries 1, 2 and 5 use Letter, the others A4; item 172 takes the country. Answers
// the result of the item write.
uint64_t StgApplyLocaleDefaults(SettingsContext* ctx);
// The driver's model name from the "Models" section of the model INI (at most 32
// characters, kept in the context), or null when there is none.
LPCWSTR StgReadModelsKey(SettingsContext* ctx);
// Item 684 from "DriverID" in the driver's section of the model INI (0 when the model
// INI has no drive path). Answers the result of the item write.
uint64_t StgLoadDriverId(SettingsContext* ctx);

// ---- Charsets of authentication texts ----
// The printer charset code of the ANSI code page's charset; 0 when it has none.
WORD StgGetAnsiCharsetCode(void);
uint64_t StgSetItemToAnsiCharset(SettingsContext* ctx, WORD itemId);
// Flag bit 0: item 613 (user name); bit 1: item 614 (password).
void StgSetAuthCharsets(SettingsContext* ctx, DWORD flags);

// ---- Languages (ids and two-letter codes of the language table) ----
// Codes compare without regard to case; an unknown or null code gives id 1, an
// unknown id the code "us".
WORD StgLanguageIdFromCode(LPCWSTR code);
LPCWSTR StgLanguageCodeFromId(int id);
LPCWSTR StgNormalizeLanguageCode(LPCWSTR code);
int StgIsKnownLanguageId(int id);
// The primary LANGID of the language (0 for an unknown id); its sublanguage, when the
// row names one, through sublanguage (set to 0 first).
BYTE StgGetLanguageLangId(BYTE id, WORD* sublanguage);
// From the two characters in front of the extension of a file name ("HLP0001kr.dll").
WORD StgLanguageIdFromFileName(LPCWSTR fileName, SettingsContext* ctx);
LPCWSTR StgLanguageCodeFromFileName(LPCWSTR fileName, SettingsContext* ctx);
// The language of the printer's help file ("HelpFileName").
WORD StgGetResourceLanguageId(SettingsContext* ctx);
// StgLanguageIdFromFileName of the help file named in the printer's driver information
// (DRIVER_INFO_3, the name after the last backslash); 1 when there is none.
WORD StgGetDriverHelpLanguageId(SettingsContext* ctx);
LPCWSTR StgGetResourceLanguageCode(SettingsContext* ctx);
// The code of the display language (item 169).
LPCWSTR StgGetItemLanguageCode(SettingsContext* ctx);
// 1 when the display language writes numbers with a decimal comma (ids 2-15).
int CndIsDecimalCommaLanguage(SettingsContext* ctx);

// ---- Single items ----
// Answer of feature-module event 12 (stored module data loaded), 1 when none answers.
int StgEnsureModulesLoaded(SettingsContext* ctx);
// The item := value; the kind is not consulted.
uint64_t StgSetQueriedItem(int kind, WORD itemId, uint64_t value, SettingsContext* ctx);
// The value of items 1461-1492 (the custom functions), else 0.
uint64_t StgGetCustomFuncValue(SettingsContext* ctx, WORD itemId);
int StgIsFeature15On(void);
// 1 for the items whose values are paper sources (trays).
int StgIsTrayItem(WORD itemId);
// The dialog control that shows an item, or null.
const ItemGroupLink* StgFindItemGroupLink(WORD itemId);
// Mode 1 (text items): printable or backspace, never '"' and, in 7-bit text, never ':'.
// Mode 2: printable or backspace. Other modes: 0.
int StgIsAllowedTextChar(WORD ch, int mode);

// ---- Print-notification capabilities of the device ("Quelt.dll" of the system folder) ----
// Items 562 and 563 from the capability bits, and (without flag bit 0) 530 and 531
// from the value bits; 562 and 563 := 0 when the module or its answer is missing.
void StgReadPrintNotificationCaps(SettingsContext* ctx, DWORD flags);

// ---- Model nodes and rules of items ----
// Runs the rule actions of every item of the table that has a node, in table order;
// answers the number of items in the table.
int StgApplyAllItemRules(SettingsContext* ctx);
// The rule actions of one item: their result, 0 when the item or its node is missing.
int StgApplyItemRule(SettingsContext* ctx, WORD itemId);
// The first node with the symbol key, or null.
const BYTE* StgGetItemNode(SettingsContext* ctx, SHORT key);
// Whether the model's rule disables the setting as a whole; 0 for key 0 or no node.
int StgIsItemDisabled(SettingsContext* ctx, SHORT key);
// The option after this one in a choice node's list (UI kinds 1 and 2); null at the
// end of the list and for every other kind.
const BYTE* StgNextNodeValue(const BYTE* node, const BYTE* option);
// 1 when the sort command (item 119) offers more than the single value 0.
int StgIsSortSelectable(SettingsContext* ctx);
