// The compiled model image: one relocatable block holding a compiled model
// description, its byte layout, how it is built from a compile unit and relocated,
// and the module's image cache with its cache file beside the description.
#pragma once

#include <cstring>

#include "common/modeldata/model_compile.h"

struct SettingsContext;

// A relocated image. Its bytes begin with the CompiledModelHeader; every other
// record is read through the byte accessors below: records behind a paper array
// can stand at any even offset, so no typed pointer to them may be formed.
struct CompiledModel;

constexpr DWORD MDL_IMAGE_HEADER_SIZE = sizeof(CompiledModelHeader);

// ---------------------------------------------------------------------------
// Layout. All integers are little-endian, links 64-bit. In the stored image (the
// cache file) a plain link is the target's offset from the image start and a
// tagged link (every link into the object area of programs and rule chains) is
// offset * 16 + 1; 0 is no target. After relocation every link is an address.
// Texts are stored with their terminator and zero padding to a multiple of 8.
// ---------------------------------------------------------------------------

enum : DWORD {
    // ModelNode: next, option-command texts and rule are plain links; data is the
    // first option record of list kinds or the value record.
    MDL_NODE_NEXT = 0,
    MDL_NODE_COMMANDS = 8,
    MDL_NODE_RULE = 16,
    MDL_NODE_DATA = 24,
    MDL_NODE_KEY = 32,      // i16 symbol key
    MDL_NODE_VARIANT = 34,  // i16 variant number, or the share key of an identity node
    MDL_NODE_ITEM = 36,     // u16 item id
    MDL_NODE_KIND = 38,     // u16 UI kind word
    MDL_NODE_DEFAULT = 40,  // i16 position of the default option (kinds with bit 0)
    MDL_NODE_SIZE = 48,

    // OptionCommandTexts: texts written before and after an option's command text.
    MDL_COMMANDS_BEFORE = 0,
    MDL_COMMANDS_AFTER = 8,
    MDL_COMMANDS_SIZE = 16,

    // Option records of the list kinds; each kind begins with the PickOne record.
    MDL_OPTION_NEXT = 0,
    MDL_OPTION_VALUE = 8,    // u16 value code
    MDL_OPTION_COMMAND = 16, // ANSI text
    MDL_OPTION_SIZE = 24,
    MDL_PAGE_WIDTH = 24,     // i32, tenths of a millimetre
    MDL_PAGE_LENGTH = 28,
    MDL_PAGE_AREAS = 32,     // first PrintableAreaEntry
    MDL_PAGE_SIZE = 40,
    MDL_SLOT_COUNT = 24,     // i32 number of paper values
    MDL_SLOT_PAPERS = 32,    // array of u16 value codes, not padded
    MDL_SLOT_SIZE = 40,
    MDL_FONT_COUNT = 24,     // i32 number of pairs
    MDL_FONT_FACES = 32,     // array of links to TrueType face names
    MDL_FONT_DEVICES = 40,   // array of links to device font names
    MDL_FONT_SIZE = 48,

    // PrintableAreaEntry.
    MDL_AREA_NEXT = 0,
    MDL_AREA_RESOLUTION = 8,
    MDL_AREA_ORIENTATION = 10,
    MDL_AREA_CONDITION_KEY = 12,
    MDL_AREA_CONDITION_VALUE = 14,
    MDL_AREA_LEFT = 16,
    MDL_AREA_TOP = 20,
    MDL_AREA_WIDTH = 24,
    MDL_AREA_HEIGHT = 28,
    MDL_AREA_MARGIN1 = 32,
    MDL_AREA_MARGIN2 = 36,
    MDL_AREA_SIZE = 40,

    // Value records (the layouts of BooleanValue, NumericValue and StringValue).
    MDL_BOOLEAN_DEFAULT = 0,  // i64
    MDL_BOOLEAN_TRUE = 8,
    MDL_BOOLEAN_FALSE = 16,
    MDL_BOOLEAN_SIZE = 24,
    MDL_NUMERIC_SIZE = 24,
    MDL_STRING_SIZE = 8,

    // Object area: tagged links only, except the plain next link of ModelRule.
    MDL_OPTION_RULE_NEXT = 0,
    MDL_OPTION_RULE_DISABLE = 8,
    MDL_OPTION_RULE_HIDE = 16,
    MDL_OPTION_RULE_THIRD = 24,
    MDL_OPTION_RULE_VALUE = 32,  // i16 option value code
    MDL_OPTION_RULE_SIZE = 40,
    MDL_ACTION_NEXT = 0,
    MDL_ACTION_TARGET = 8,       // u16 item or dialog id
    MDL_ACTION_TARGET_KIND = 10, // i16: 1 dialog, 0 setting
    MDL_ACTION_VALUE = 16,       // i32
    MDL_ACTION_SIZE = 24,
    MDL_GROUP_NEXT = 0,
    MDL_GROUP_PROGRAM = 8,
    MDL_GROUP_ACTIONS = 16,      // first ActionEntry
    MDL_GROUP_SIZE = 24,
    MDL_ALERT_ACTION_NEXT = 0,
    MDL_ALERT_ACTION_KEY = 8,    // i16 setting symbol key
    MDL_ALERT_ACTION_GROUPS = 16,// first ActionGroup
    MDL_ALERT_ACTION_DIALOG = 24,
    MDL_ALERT_ACTION_CONTROL = 26,
    MDL_ALERT_ACTION_SIZE = 32,
    MDL_ALERT_NEXT = 0,
    MDL_ALERT_PROGRAM = 8,
    MDL_ALERT_MESSAGE = 16,
    MDL_ALERT_ICON = 18,
    MDL_ALERT_BUTTONS = 20,
    MDL_ALERT_MODE = 22,
    MDL_ALERT_ACTIONS = 24,      // first AlertActionEntry
    MDL_ALERT_SIZE = 32,
    MDL_RULE_NEXT = 0,           // plain
    MDL_RULE_DISABLE = 8,
    MDL_RULE_HIDE = 16,
    MDL_RULE_OPTIONS = 24,       // first OptionRule
    MDL_RULE_ALERTS = 32,        // first AlertEntry
    MDL_RULE_ACTIONS1 = 40,      // first ActionGroup
    MDL_RULE_ACTIONS2 = 48,
    MDL_RULE_THIRD = 56,
    MDL_RULE_KEY = 64,           // i16 setting symbol key
    MDL_RULE_SIZE = 72,

    // Scripts: plain links except the tagged program link of a block.
    MDL_BLOCK_PROGRAM = 0,       // 0: unconditional
    MDL_BLOCK_THEN = 8,          // first ScriptElement
    MDL_BLOCK_ELSE = 16,
    MDL_BLOCK_SIZE = 24,
    MDL_ELEMENT_NEXT = 0,
    MDL_ELEMENT_KIND = 8,        // u64, MDL_ELEMENT_GROUP ... MDL_ELEMENT_FONT
    MDL_ELEMENT_KEY = 16,        // group: i16 setting symbol key
    MDL_ELEMENT_VARIANT = 18,    // group: i16 variant number
    MDL_ELEMENT_LENGTH = 16,     // string: u64 bytes of the text, terminator included
    MDL_ELEMENT_TEXT = 24,       // string: the command text
    MDL_ELEMENT_NESTED = 16,     // block: the nested ScriptBlock

    // ModelFontEntry of the device-font and cartridge arrays.
    MDL_FONT_ENTRY_ID = 0,       // i32
    MDL_FONT_ENTRY_NAME = 8,     // ANSI text
    MDL_FONT_ENTRY_SIZE = 16,
};

// Size of a ScriptElement of a kind; 0 for a kind that does not exist.
inline DWORD MdlElementSize(ULONGLONG kind) {
    switch (kind) {
        case MDL_ELEMENT_GROUP: return 24;
        case MDL_ELEMENT_STRING: return 32;
        case MDL_ELEMENT_BLOCK: return 24;
        case MDL_ELEMENT_FONT: return 16;
        default: return 0;
    }
}

// A field of an image record, read without regard to its alignment.
template <class T>
inline T MdlGet(const void* record, DWORD offset) {
    T value;
    std::memcpy(&value, static_cast<const BYTE*>(record) + offset, sizeof value);
    return value;
}
// A link field of a relocated image (null for none).
inline const BYTE* MdlGetLink(const void* record, DWORD offset) {
    return reinterpret_cast<const BYTE*>(static_cast<uintptr_t>(MdlGet<ULONGLONG>(record, offset)));
}
inline const BYTE* MdlImageBytes(const CompiledModel* image) { return reinterpret_cast<const BYTE*>(image); }
// The header of a relocated image: the block is aligned, so the header may be read typed.
inline const CompiledModelHeader* MdlImageHeader(const CompiledModel* image) {
    return reinterpret_cast<const CompiledModelHeader*>(image);
}

// ---------------------------------------------------------------------------
// Building an image from a compile unit
// ---------------------------------------------------------------------------

// Bytes of the object area (Judge programs, rule chains, rules), of the node area
// (nodes with their option data and texts) and of the tail (command strings,
// module names, scripts, font arrays). Each is exactly what its writer writes;
// MDL_MEASURE_FAILED when memory for the writer's work lists runs short.
constexpr ULONGLONG MDL_MEASURE_FAILED = ~0ull;
ULONGLONG MdlMeasureObjects(ModelCompileUnit* unit);
ULONGLONG MdlMeasureNodes(ModelCompileUnit* unit);
ULONGLONG MdlMeasureTail(ModelCompileUnit* unit);

// Each writes its area into a zeroed image, whose header holds its total size,
// from offset and answers the offset behind it; 0 when memory for its work lists
// runs short or the area would pass the total size. The header links of the area
// are set in the image; the unit keeps the offsets it hands on (Judge and chain
// links, rule and command-string offsets). The object area comes first.
DWORD MdlWriteObjectArea(BYTE* image, DWORD offset, ModelCompileUnit* unit);
DWORD MdlWriteNodes(BYTE* image, DWORD offset, ModelCompileUnit* unit);
DWORD MdlWriteTail(BYTE* image, DWORD offset, ModelCompileUnit* unit);

// Fills a zeroed block of size bytes (15,944 plus the three measures) with the
// unrelocated image of the unit and frees the unit. 0 when memory runs short.
BOOL MdlBuildImage(BYTE* image, DWORD size, ModelCompileUnit* unit);

// A new unrelocated image of the unit (a GlobalAlloc block whose size stands in its
// header) and its size; the unit is freed in every case. Null when memory runs
// short or the image would not fit 4 GB.
BYTE* MdlMakeImage(ModelCompileUnit* unit, DWORD* size);

// Checks an unrelocated image of size bytes and turns its links into addresses, in
// place. The image is accepted only when its size is its header's total size,
// every link lies inside it behind the header at an aligned offset, records do not
// overlap, every chain ends, texts end inside it, arrays and counts fit, programs
// are well formed and end, and scripts nest at most MDL_MAX_SCRIPT_DEPTH deep; so
// nothing reached through it leads outside. 0 when refused (the block is then
// half relocated and only good for freeing).
[[nodiscard]] BOOL MdlRelocateImage(BYTE* image, DWORD size);

// ---------------------------------------------------------------------------
// The module's image cache and the cache file
// ---------------------------------------------------------------------------

// The image of the context's model description (the data file of its second
// printer handle's driver): from the module's list, else from the cache file,
// else compiled, all under the global mutex and the list's own lock. The list
// owns the image; null when there is no path, the description does not compile
// or memory runs short.
CompiledModel* MdlGetCompiledModel(SettingsContext* ctx);
// The same for a description path, without the global mutex: the list's image for
// the path's key when the description still has the size and last-write time the
// image was made from; else the cache file when it is current, carries the
// description's version, that is the expected version and the file passes every
// check of MdlRelocateImage (a file that does not is deleted); else the description
// compiled, and the cache file written when its version is the expected one.
CompiledModel* MdlFetchModelImage(LPCWSTR modelPath, LPCWSTR expectedVersion);
// Frees every image of the list and the list's lock (process detach; no thread of
// the module may fetch meanwhile).
void MdlFreeModelCache(void);
// The serial the list gave an image when it entered it: never 0 and never given twice
// while the module is loaded, so that what is kept about one model is not taken for
// another that a freed image's address is reused for. 0 for an image not in the list.
ULONGLONG MdlGetModelSerial(const CompiledModel* image);
// The UI resource module named by the context's image; null when there is none.
LPCWSTR MdlGetUiResDllName(SettingsContext* ctx);

// The cache file name: the description path with the extension of its file name
// replaced by "BCS" (".BCS" appended when the name has none), into 264 characters.
// 0 (destination emptied) when it does not fit.
BOOL MdlMakeCacheFileName(LPWSTR dst, LPCWSTR modelPath);
constexpr DWORD MDL_CACHE_NAME_CCH = 264;

// What this module's cache has done since it was loaded, for tests and benchmarks.
struct MdlCacheCounters {
    DWORD compiles;      // descriptions compiled into an image
    DWORD fileLoads;     // cache files loaded and used
    DWORD fileRefusals;  // cache files read and refused (version, layout)
    DWORD fileWrites;    // cache files written
};
void MdlGetCacheCounters(MdlCacheCounters* out);
