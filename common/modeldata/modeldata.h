// Model data of the common library: what other folders may call. The library's system
// utilities come with it (common/system/system.h).
#pragma once

#include "common/system/system.h"
#include "platform/win32.h"

struct SettingsContext;

// ---- Condition chains ----

struct ConditionChain;
// The value of an item as a chain compares it: its stored value as an unsigned
// 32-bit number.
using MdlItemValueFn = DWORD (*)(void* user, WORD item);
// Whether a chain holds on the values `value` gives (1 for an empty chain). Flags of
// a term: 2 joins it with the next by AND, 0 ends an alternative, 1 makes it a
// required term that closes a clause.
BOOL MdlWalkConditionChain(const ConditionChain* first, MdlItemValueFn value, void* user);
// The same on the context's current item values.
BOOL MdlEvalConditionChain(SettingsContext* ctx, const ConditionChain* first);

// ---- Model description compiler and the compiled model image ----
#include "common/modeldata/model_compile.h"
#include "common/modeldata/model_image.h"

// ---- Model node queries ----
// Nodes, option records, value records, rules, option rules and printable-area
// entries of the context's relocated image are handed around as byte addresses and
// read with the accessors below: records behind a paper array may stand at any even
// offset, so no typed pointer to them is ever formed. No query changes the image.

inline const BYTE* MdlNodeNext(const BYTE* node) { return MdlGetLink(node, MDL_NODE_NEXT); }
inline const BYTE* MdlNodeCommands(const BYTE* node) { return MdlGetLink(node, MDL_NODE_COMMANDS); }
inline const BYTE* MdlNodeRule(const BYTE* node) { return MdlGetLink(node, MDL_NODE_RULE); }
// The first option record of list kinds, or the value record.
inline const BYTE* MdlNodeData(const BYTE* node) { return MdlGetLink(node, MDL_NODE_DATA); }
inline SHORT MdlNodeKey(const BYTE* node) { return MdlGet<SHORT>(node, MDL_NODE_KEY); }
inline SHORT MdlNodeVariant(const BYTE* node) { return MdlGet<SHORT>(node, MDL_NODE_VARIANT); }
inline WORD MdlNodeItemId(const BYTE* node) { return MdlGet<WORD>(node, MDL_NODE_ITEM); }
inline WORD MdlNodeKindWord(const BYTE* node) { return MdlGet<WORD>(node, MDL_NODE_KIND); }
inline SHORT MdlNodeDefaultPosition(const BYTE* node) { return MdlGet<SHORT>(node, MDL_NODE_DEFAULT); }
inline const BYTE* MdlOptionNext(const BYTE* option) { return MdlGetLink(option, MDL_OPTION_NEXT); }
inline WORD MdlOptionValue(const BYTE* option) { return MdlGet<WORD>(option, MDL_OPTION_VALUE); }
inline LPCSTR MdlOptionCommand(const BYTE* option) {
    return reinterpret_cast<LPCSTR>(MdlGetLink(option, MDL_OPTION_COMMAND));
}
inline LONG MdlPageWidth(const BYTE* option) { return MdlGet<LONG>(option, MDL_PAGE_WIDTH); }
inline LONG MdlPageLength(const BYTE* option) { return MdlGet<LONG>(option, MDL_PAGE_LENGTH); }
// The minimum and maximum of a Numeric node's value record.
inline LONG MdlNumericDefault(const BYTE* value) { return MdlGet<LONG>(value, offsetof(NumericValue, defaultValue)); }
inline LONG MdlNumericMinimum(const BYTE* value) { return MdlGet<LONG>(value, offsetof(NumericValue, minimum)); }
inline LONG MdlNumericMaximum(const BYTE* value) { return MdlGet<LONG>(value, offsetof(NumericValue, maximum)); }
inline const BYTE* MdlRuleNext(const BYTE* rule) { return MdlGetLink(rule, MDL_RULE_NEXT); }
inline SHORT MdlRuleKey(const BYTE* rule) { return MdlGet<SHORT>(rule, MDL_RULE_KEY); }
inline const BYTE* MdlRuleOptions(const BYTE* rule) { return MdlGetLink(rule, MDL_RULE_OPTIONS); }
inline const BYTE* MdlOptionRuleNext(const BYTE* entry) { return MdlGetLink(entry, MDL_OPTION_RULE_NEXT); }
inline SHORT MdlOptionRuleValue(const BYTE* entry) { return MdlGet<SHORT>(entry, MDL_OPTION_RULE_VALUE); }

// A node kind word without its Identity and TypeUnknown flags.
inline WORD MdlKindOf(WORD kindWord) { return WORD(kindWord & ~MDL_KIND_FLAGS); }
// Kinds whose data is an option list: low byte 1 (PickOne, PickPage, PickSlot, FontTbl) or 2.
inline BOOL MdlIsListKind(WORD kindWord) { return (kindWord & 0xff) == 1 || (kindWord & 0xff) == 2; }

// The node of a setting: id 0 none; ids 1-696, 10001-10434 and 697-1542 from the
// header's slot of the id; any other id the first node of the node list with it.
// Null without an image or node.
const BYTE* MdlFindNode(WORD itemId, SettingsContext* ctx);
// The rule of the node MdlFindNode finds; null without a node or rule.
const BYTE* MdlFindNodeRule(WORD itemId, SettingsContext* ctx);
// The first node of the node list with the symbol key; null without one or an image.
const BYTE* MdlFindNodeByKey(SHORT key, SettingsContext* ctx);
const BYTE* MdlGetNodeByKey(SHORT key, SettingsContext* ctx);
// The node to use for a setting: MdlFindNode, except for the free sizes 340 and 341,
// whose active node is found with item 1019 set to 1 for the while (restored after).
const BYTE* MdlGetItemNode(WORD itemId, SettingsContext* ctx);
// Flag 1: a node that is not disabled, flag 2: not hidden (the rule's own programs,
// option 0). The slot's node when it passes, else the first node of the list with the
// item id and variant 0 that passes; null when none does. No flag: MdlFindNode.
const BYTE* MdlFindActiveNode(WORD itemId, SettingsContext* ctx, DWORD flags);
// MdlGetItemNode of the item at a position of the context's item table.
const BYTE* MdlGetNodeOfItemAt(SettingsContext* ctx, int position);
// Whether MdlGetItemNode of the id depends on the settings (the free sizes 340 and
// 341); for every other id it is MdlFindNode, fixed by the image alone.
BOOL MdlItemNodeVaries(WORD itemId);

// The kind without bits 12 and 13, and the whole kind word; 0 without a node.
WORD MdlGetNodeKind(WORD itemId, SettingsContext* ctx);
WORD MdlGetNodeKindFlags(WORD itemId, SettingsContext* ctx);
// The default value: the option value at the default position of list kinds (low
// byte 1), the default of Boolean, Numeric and String nodes; 0 for anything else.
DWORD MdlGetNodeDefault(WORD itemId, SettingsContext* ctx);
// The same straight from an image header (the header's slots, else its node list,
// also for id 0).
DWORD MdlGetImageNodeDefault(WORD itemId, const CompiledModelHeader* header);
// The option list or value record; the default position goes to the optional out
// argument for kinds with bit 0 set.
const BYTE* MdlGetNodeData(WORD itemId, SettingsContext* ctx, SHORT* defaultPosition);
// -1 without a node, 0 for Boolean, Numeric and String, else the number of options.
int MdlGetOptionCount(WORD itemId, SettingsContext* ctx);
// Records reachable through the next links (0 for null).
int MdlCountList(const BYTE* list);

// The first rule of the header's rule list with the key; null without one.
const BYTE* MdlFindRuleByKey(SHORT key, SettingsContext* ctx);
// The first OptionRule of the rule for the option value; null without one.
const BYTE* MdlFindOptionCondition(const BYTE* rule, SHORT optionValue);

// Pages and papers, from the node in the slot of item 8; 1 on success, 0 on failure.
// Sizes are in tenths of a millimetre; areas and margins in dots of the resolution.
BOOL MdlGetPrintableArea(SettingsContext* ctx, RECT* rect, LONG margins[2], WORD paperOption);
// Width and length of the page option whose value is the value code of the item
// (item 0: of the page node's own setting), swapped in landscape.
BOOL MdlGetPaperDims(SettingsContext* ctx, LONG out[2], WORD itemId);
BOOL MdlGetPageSizeDims(SettingsContext* ctx, LONG out[2]);
BOOL MdlGetOutputPaperDims(SettingsContext* ctx, LONG out[2]);
BOOL MdlGetCustomPageDims(SettingsContext* ctx, LONG out[2], WORD paperId);
BOOL MdlGetCustomOutputDims(SettingsContext* ctx, LONG out[2], WORD paperId);
// Mode 1 the page, mode 0 the output paper.
BOOL MdlGetCustomPaperDims(SettingsContext* ctx, LONG out[2], WORD paperId, int mode);
// The stored paper id of the page option of that size (either way round; within 17
// when tolerant), or 0. User and custom sizes and ids not allowed for item 46 are
// passed over.
WORD MdlFindPaperIdBySize(SettingsContext* ctx, SHORT width, SHORT length, SHORT tolerant);

// Records of the font lists; their layout is stored as printer data.
struct FontListEntry {
    int32_t id;
    WCHAR name[32];
};
static_assert(sizeof(FontListEntry) == 68 && offsetof(FontListEntry, name) == 4);
struct FontSubstEntry {
    WCHAR face[32];
    WCHAR deviceFont[32];
};
static_assert(sizeof(FontSubstEntry) == 128 && offsetof(FontSubstEntry, deviceFont) == 64);

// New blocks the caller frees with StgFree; the count goes to the optional out
// argument. Null (count 0) when there are none or memory runs short; without an
// image null with the count untouched.
FontListEntry* MdlGetDeviceFontList(SettingsContext* ctx, LONG* count);
FontListEntry* MdlGetCartridgeFontList(SettingsContext* ctx, LONG* count);
// One record per pair of the first option with pairs of the first FontTbl node;
// null with the count untouched when there is none.
FontSubstEntry* MdlGetFontSubstTable(SettingsContext* ctx, LONG* count);

// ---- Device capability queries ----
// Count results: the entries written (or that would be written for a null output),
// -1 when no answer can be given. Options that the model's conditions disable under
// the current settings are left out; a reported number is the stored value of the
// option's value symbol. Sizes are in tenths of a millimetre.

// DMBIN numbers of the tray options (DC_BINS) and their names, width characters each (DC_BINNAMES).
int MdlGetBinIds(SettingsContext* ctx, WORD* ids, DWORD unused);
int MdlGetBinNames(SettingsContext* ctx, LPWSTR names, ULONGLONG width, DWORD unused);
// DMPAPER numbers (DC_PAPERS), names (DC_PAPERNAMES, width characters each) and sizes
// (DC_PAPERSIZE, {width, length} pairs) of the paper options of the item (8).
int MdlGetPaperIds(SettingsContext* ctx, WORD* ids, WORD itemId);
int MdlGetPaperNames(SettingsContext* ctx, LPWSTR names, ULONGLONG width, WORD itemId);
int MdlGetPaperSizes(SettingsContext* ctx, LONG* sizes, WORD itemId);
// The stored values of the enabled options of a PickOne setting.
int MdlGetOptionValues(SettingsContext* ctx, DWORD* values, WORD itemId);
int MdlQueryOptionValues(SettingsContext* ctx, DWORD* values, WORD itemId);
// Mode 0: x/y dpi pairs (DC_ENUMRESOLUTIONS); mode 1: resolution ids. Never -1: the
// model's default resolution answers when the model lists none.
int MdlEnumResolutions(SettingsContext* ctx, LONG* entries, int mode);
int MdlQueryResolutionIds(SettingsContext* ctx, LONG* ids);

LONG MdlGetLandscapeAngle(SettingsContext* ctx);
LONG MdlGetMaxCopies(SettingsContext* ctx);
// which 4 (DC_MINEXTENT): the smallest custom size, else the largest: (length << 16) | width.
DWORD MdlGetPaperExtent(SettingsContext* ctx, SHORT* pair, int which);
DWORD MdlQueryPaperExtent(SettingsContext* ctx, SHORT* pair, int which);
// The custom size minimum (flag 0) or maximum as {width, length}; 1.
BOOL MdlGetCustomSizeLimit(SettingsContext* ctx, LONG* pair, int flag);
BOOL MdlQueryCustomSizeLimit(SettingsContext* ctx, LONG* pair, int flag);
// The user-size limits of the ModelRecord in 1200-dpi units; nothing when either output is null.
void MdlGetCustomSizeLimits(SettingsContext* ctx, LONG* min, LONG* max);
LONG MdlGetCustomMinWidth(SettingsContext* ctx);
LONG MdlGetCustomMinLength(SettingsContext* ctx);
LONG MdlGetCustomMaxWidth(SettingsContext* ctx);
LONG MdlGetCustomMaxLength(SettingsContext* ctx);
// {min 89, min 90} and {max 89, max 90}; 0 when both outputs are null or a node is not Numeric.
BOOL MdlGetScaleRange(SettingsContext* ctx, SHORT* min, SHORT* max);
// Ranges of items 98/99, 96/97 and 691/692; 0 when every output is null or a needed
// node is not Numeric (the first item's outputs may be written already).
BOOL MdlGetBindingMarginRange(SettingsContext* ctx, LONG* min1, LONG* max1, LONG* min2, LONG* max2);
BOOL MdlGetShiftMarginRange(SettingsContext* ctx, LONG* min1, LONG* max1, LONG* min2, LONG* max2);
BOOL MdlGetCreepMarginRange(SettingsContext* ctx, LONG* min1, LONG* max1, LONG* min2, LONG* max2);
BOOL MdlHasDuplexOption(SettingsContext* ctx);
BOOL MdlIsItemSupported(SettingsContext* ctx, DWORD unused, WORD itemId);

// The resolution table (ResolutionEntry, data/tables.h); lookups take the first row.
struct ResolutionEntry;
const ResolutionEntry* MdlFindResolution(WORD id);
WORD MdlResolutionIdFromDpi(WORD x, WORD y);
WORD MdlResolutionIdFromXDpi(WORD x);
// The first row after the row of the id with that x dpi; 0 when there is none.
WORD MdlNextResolutionIdWithXDpi(WORD x, WORD id);

// ---- Condition programs and option availability ----
// Nodes and rules are byte addresses in the context's relocated image.

struct CustomMediaSlot;
struct PjlCommandRecord;
struct PjlValueEntry;

// The context's evaluation stack: 0, or -1 when it cannot be allocated (top 0).
#define MDL_EVAL_STACK_ENTRIES 256
int MdlAllocEvalStack(SettingsContext* ctx);
void MdlFreeEvalStack(SettingsContext* ctx);
// Push answers the new top, -1 when the stack is full or missing; pop answers the
// entry below the top, 0 when the stack is empty or missing.
int MdlEvalPush(SettingsContext* ctx, int32_t value);
int32_t MdlEvalPop(SettingsContext* ctx);
// The result of a program; 0 for a null program, an item the item table does not
// know, or a run that would leave the stack's bounds. The stack's top is always back
// where it was. Items 723-914, 1259-1418 and 1419-1450 are answered by their owners,
// text items give their length, other items their value code.
int32_t MdlEvalCondition(const ConditionOp* program, SettingsContext* ctx);
// Condition items 1419-1450: 1419 tells that the preview module takes the job.
int MdlEvalCoreHook(SettingsContext* ctx, WORD id);

// Availability. Option 0 asks about the setting as a whole.
int MdlEvalDisable(const BYTE* rule, SHORT optionValue, SettingsContext* ctx);
int MdlEvalHide(const BYTE* rule, SHORT optionValue, SettingsContext* ctx);
int MdlIsOptionDisabled(const BYTE* node, SHORT optionValue, SettingsContext* ctx);
int MdlIsOptionHidden(const BYTE* node, SHORT optionValue, SettingsContext* ctx);
// -1 when the rule list has no rule with the key.
int MdlEvalRuleDisable(SHORT key, SHORT optionValue, SettingsContext* ctx);
int MdlEvalRuleHide(SHORT key, SHORT optionValue, SettingsContext* ctx);
// The driver API's strict form: an option without an option rule counts as disabled.
int MdlEvalDisableStrict(const BYTE* rule, SHORT optionValue, SettingsContext* ctx);
// -1 when the item has no node or its node no rule, else MdlEvalDisableStrict.
int MdlEvalItemCondition(WORD itemId, SHORT optionValue, SettingsContext* ctx);
// The custom-media slot offered as the option value, or null.
const CustomMediaSlot* MdlFindCustomMediaSlot(SHORT optionValue);
// The disable program of the ordinary media type a custom medium quotes, or null.
const ConditionOp* MdlGetQuotedMediaDisable(SettingsContext* ctx, const BYTE* rule, WORD quoteItem);

// Alerts and actions.
// The message key of the first alert of the node's rule whose program holds; 0 for none.
WORD MdlGetConditionalValue(const BYTE* node, SettingsContext* ctx);
WORD MdlFirstAlertKey(const BYTE* firstAlert, SettingsContext* ctx);
// Runs the groups of an action list: 0 at its end, or the dialog id of the first
// dialog action reached. In the interface module an action on item 1018 runs the
// interface command of its value instead of setting the item.
WORD MdlRunActionList(const BYTE* firstGroup, SettingsContext* ctx);
WORD MdlRunNodeActions(const BYTE* node, SettingsContext* ctx);
// Whether the node's rule holds an action list: without one MdlRunNodeActions does
// nothing and answers 0, whatever the settings.
BOOL MdlNodeHasActions(const BYTE* node);
WORD MdlRunRuleActions(SHORT key, int unused, SettingsContext* ctx);

// The chain with its item ids mapped from the installed-option items onto their
// option-support items; elements of other items are passed over.
BOOL MdlEvalMappedConditionChain(SettingsContext* ctx, const ConditionChain* first);

// ---- The PJL command table under the current settings ----

// Usage bits of the queries: see PjlQueryUsage.
const PjlCommandRecord* MdlFindCommandRecord(SettingsContext* ctx, WORD itemId, uint64_t usage);
BOOL MdlIsCommandValueAllowed(SettingsContext* ctx, const PjlCommandRecord* record, const PjlValueEntry* entry);
BOOL MdlIsNupValueAllowedByLock(SettingsContext* ctx, const PjlCommandRecord* record, const PjlValueEntry* entry);
// The allowed values in entry order: 0 done (also with no values), 1 the array is
// missing or too small (the count is set), -1 no memory. Skip-off leaves the off value
// out; entries that are never offered (hidden without a condition) are left out always.
int MdlGetCommandValues(SettingsContext* ctx, WORD itemId, int32_t capacity, int32_t* values, int32_t* count,
                        int skipOff);
int MdlListCommandValues(SettingsContext* ctx, WORD itemId, int32_t capacity, int32_t* values, int32_t* count);
// The names of the allowed values (never-offered entries left out), each with its
// terminator, and one more zero byte:
// 0 done (also with no names), 1 the buffer is missing or too small (the size is set),
// -1 no memory.
int MdlGetCommandValueNames(SettingsContext* ctx, WORD itemId, int32_t capacity, LPSTR buffer, int32_t* size);
// The consistency pass after a command value was applied; answers 0.
int MdlRefreshPaperItems(SettingsContext* ctx);

// The commands whose value an administrator lock fixes.
struct MdlLockedValueRow {
    int16_t commandItem;
    int16_t lockBitItem;
    int16_t lockedValueItem;
};
const MdlLockedValueRow* MdlGetLockedValueTable(void);
int MdlGetLockedValueCount(void);
