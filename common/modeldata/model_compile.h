// Model description compiler: the reader of the description file, its statements
// and rule expressions, and the compile-time form of the model image.
#pragma once

#include "platform/win32.h"

// ---------------------------------------------------------------------------
// Reader
// ---------------------------------------------------------------------------

// Classes of ModelCharClass, one flag byte per byte value.
enum : BYTE {
    MDL_CC_DIGIT = 0x80,
    MDL_CC_HEX = 0x40,
    MDL_CC_LINE_END = 0x20,
    MDL_CC_BLANK = 0x10,
    MDL_CC_OPTION = 0x04,
    MDL_CC_KEYWORD = 0x02,
    MDL_CC_TERMINATOR = 0x01,
};
extern const BYTE ModelCharClass[256];

// Longest keyword or option word, and longest value, in bytes. Longer tokens are
// refused as a syntax error: the files are edited by hand and read by every module.
constexpr DWORD MDL_MAX_WORD = 255;
constexpr DWORD MDL_MAX_VALUE = 256 * 1024;

// One token of a statement. While a value is being taken apart, pos is the scan
// position; text always holds a terminator after its length bytes.
struct TokenBuffer {
    DWORD capacity;  // bytes without the terminator
    DWORD length;    // bytes stored
    DWORD pos;       // scan position of the value scanners
    char* text;
};

// Keyword, two option words and value; one per pass, reused for every statement.
struct ModelStatement {
    TokenBuffer keyword;
    TokenBuffer option1;
    TokenBuffer option2;
    TokenBuffer value;
};

// Why MdlReadStatement answered 3.
enum MdlSyntaxReason : DWORD {
    MDL_SYNTAX_NONE = 0,
    MDL_SYNTAX_KEYWORD = 1,       // no keyword after "*"
    MDL_SYNTAX_OPTION_WORD = 2,   // empty option word, or more than two before ":"
    MDL_SYNTAX_QUOTE = 3,         // bracket inside a quoted text, or "%" before a line end
    MDL_SYNTAX_BRACKET = 4,       // unmatched or misplaced bracket
    MDL_SYNTAX_TOO_LONG = 5,      // token longer than MDL_MAX_WORD / MDL_MAX_VALUE
};

// A pass over one description: the view, a cursor into it and the bytes left.
struct ModelReader {
    const BYTE* view;
    const BYTE* cursor;
    DWORD remaining;
    DWORD size;
    BOOL ownsView;                 // the view is unmapped when the reader closes
    BYTE leadByte[256];            // DBCS lead bytes of the system code page
    BYTE valueStop[256];           // bytes the value scan must look at: brackets, quotes, "%", line ends, lead bytes
    BOOL anyLeadByte;              // the code page has lead bytes at all
    // Where the statement being read began, and the last syntax error.
    DWORD statementStart;
    DWORD errorOffset;
    MdlSyntaxReason errorReason;
    // After MDL_READ_END: the file ended inside the statement that began at
    // statementStart (a cut file, or a last line without its line end).
    BOOL unfinished;
};

enum : int {
    MDL_READ_OK = 0,
    MDL_READ_END = 1,
    MDL_READ_SYNTAX = 3,
    MDL_READ_NO_MEMORY = 4,
};

// Maps a whole file read-only (read access, read sharing, existing files only):
// view and cursor at its start, its size when asked. The handles are closed at
// once; the caller releases the view with UnmapViewOfFile. 0 when the file cannot
// be opened, sized or mapped (an empty file cannot be mapped).
BOOL CmnMapFileForRead(LPCWSTR path, LPVOID* view, LPBYTE* cursor, LPDWORD size);

// Path of the printer's model description (the data file of its driver), as a
// zeroed heap copy the caller frees with GlobalFree; null when it cannot be read.
LPWSTR MdlGetModelFilePath(HANDLE printer);

// Reader over a mapped file (null when the file cannot be opened, sized or mapped;
// an empty file cannot be mapped).
ModelReader* MdlOpenReader(LPCWSTR path);
// Reader over bytes the caller keeps alive until the reader is closed.
ModelReader* MdlOpenReaderOnMemory(const void* bytes, DWORD size);
void MdlCloseReader(ModelReader* reader);
// 1 when no byte is left, else stores the next byte, advances and answers 0.
int MdlReadByte(ModelReader* reader, BYTE* out);

ModelStatement* MdlNewStatement(void);
void MdlFreeStatement(ModelStatement* statement);
// Reads the next statement: MDL_READ_OK, _END, _SYNTAX (statement dropped, the
// next call goes on after the faulty byte) or _NO_MEMORY.
[[nodiscard]] int MdlReadStatement(ModelStatement* statement, ModelReader* reader);

// Value scanners; each works from value->pos and moves it.
// Next word without a leading "*": null at the end (terminator 0). The byte that
// ends the word is reported, replaced by a zero in the buffer and consumed; the
// word's length is stored when asked for.
char* MdlNextWord(TokenBuffer* value, char* terminator, DWORD* length = nullptr);
// Next signed decimal (0 with next 0 at the end); next = the byte after it, not consumed.
LONG MdlNextNumber(TokenBuffer* value, char* next);
// Moves just past the next byte c; null (position at the end) when there is none.
const char* MdlSkipPastChar(TokenBuffer* value, char c);
// Next quoted text, unquoted, as a new zeroed heap copy the caller frees with
// GlobalFree; null (position unchanged) when there is none or it is empty.
char* MdlNextQuotedText(TokenBuffer* value, char* next);
LPWSTR MdlNextQuotedTextW(TokenBuffer* value, char* next);
// Unquotes the first quoted text of size bytes at text into out (which may be
// text itself; room for size + 1 bytes): "%" takes the next byte literally, "<hh>"
// is hexadecimal, line ends are dropped. Answers the length with the terminator
// (0 when nothing was copied), the bytes consumed up to and including the closing
// quote and the byte after it.
DWORD MdlUnquote(const char* text, DWORD size, char* out, DWORD* consumed, char* next);
// Digits anywhere up to the first blank, "=" or end; any "-" makes it negative.
LONG MdlParseNumberLoose(const char* text);
// The same over at most length bytes (a zero byte also ends the number).
LONG MdlParseNumberLoose(const char* text, size_t length);
// Optional "-" and digits: the value, and the bytes used through *used.
LONG MdlParseSigned(const char* text, DWORD* used);
int MdlHexDigitValue(char c);

struct MdlNameEntry {
    const char* name;
    LONG value;
};
// Exact lookup in a table ended by a row with a null name, whose value answers
// for a name that is missing (also for a null name).
LONG MdlLookupName(const MdlNameEntry* table, const char* name);
// The same for the length bytes at name.
LONG MdlLookupName(const MdlNameEntry* table, const char* name, size_t length);
// 1 when every byte is a decimal digit (also for an empty text).
int MdlIsDigitString(const char* text);

// ---------------------------------------------------------------------------
// Compile-time form of the model image. Every record is zero-initialised; links
// are pointers, which the image writer turns into offsets. The header and the
// setting records (nodes, options, areas, value records, command texts, font
// entries) have the stored layout; the rule and script records are written field
// by field (model_image.h).
// ---------------------------------------------------------------------------

// UI kind words; bits 12 and 13 are flags that consumers clear before comparing.
enum : WORD {
    MDL_KIND_PICK_ONE = 1,
    MDL_KIND_PICK_MANY = 2,
    MDL_KIND_BOOLEAN = 4,
    MDL_KIND_NUMERIC = 8,
    MDL_KIND_STRING = 16,
    MDL_KIND_PICK_PAGE = 257,
    MDL_KIND_PICK_SLOT = 513,
    MDL_KIND_FONT_TABLE = 1025,
    MDL_KIND_IDENTITY = 4096,
    MDL_KIND_TYPE_UNKNOWN = 8192,
    MDL_KIND_FLAGS = MDL_KIND_IDENTITY | MDL_KIND_TYPE_UNKNOWN,
};

struct ConditionOp {
    WORD kind;     // 1 setting (item id), 2 constant, 3 operator, 4 group end while building
    WORD operand;
};
enum : WORD {
    MDL_OP_SETTING = 1,
    MDL_OP_CONSTANT = 2,
    MDL_OP_OPERATOR = 3,
    MDL_OP_GROUP_END = 4,
};
enum : WORD {
    MDL_OPR_EQ = 1,
    MDL_OPR_NE = 2,
    MDL_OPR_AND = 3,
    MDL_OPR_OR = 4,
    MDL_OPR_NOT = 5,
    MDL_OPR_GT = 6,
    MDL_OPR_LT = 7,
    MDL_OPR_GE = 8,
    MDL_OPR_LE = 9,
    MDL_OPR_END = 10,
};

struct OptionCommandTexts {
    char* before;
    char* after;
};

struct PrintableAreaEntry {
    PrintableAreaEntry* next;
    SHORT resolution;
    SHORT orientation;       // value code of the orientation option
    SHORT conditionKey;      // symbol key of the condition setting, 0 for none
    SHORT conditionValue;
    LONG left, top, width, height;
    LONG margin1, margin2;
};

// Option of PickOne and PickMany; the other list kinds begin with it.
struct ModelOption {
    ModelOption* next;
    WORD value;              // value code of the option
    WORD reserved[3];
    char* command;           // command text the job header carries, null for none
};
struct ModelPageOption {
    ModelOption base;
    LONG width, length;      // tenths of a millimetre
    PrintableAreaEntry* areas;
};
struct ModelSlotOption {
    ModelOption base;
    LONG count;
    LONG reserved2;
    WORD* papers;            // count paper value codes
};
struct ModelFontOption {
    ModelOption base;
    LONG count;
    LONG reserved2;
    char** faces;            // count TrueType face names
    char** deviceFonts;      // count device font names
};

struct BooleanValue {
    LONGLONG defaultValue;
    char* trueCommand;
    char* falseCommand;
};
struct NumericValue {
    SHORT lead;
    SHORT number1;
    SHORT number5;
    SHORT number6;
    SHORT multiplier;        // number 7
    SHORT divisor;           // number 8
    LONG defaultValue;
    LONG minimum;
    LONG maximum;
};
struct StringValue {
    SHORT defaultValue;      // value code
    SHORT number1;
    WORD textKind;
    WORD textDisplay;
};

struct ModelRule;

struct ModelNode {
    ModelNode* next;
    OptionCommandTexts* commands;
    ModelRule* rule;         // set by the image writer
    void* data;              // first ModelOption, or the value record
    SHORT key;               // symbol key of the setting
    SHORT variant;           // variant number, or the referenced key of an identity node
    WORD itemId;
    WORD kind;
    SHORT defaultValue;      // list kinds: option value while open, position after CloseUI
    BYTE reserved[6];
};

// Object references keep their kind base until the image is written; the low 16
// bits name the object, 0 is no object.
enum : DWORD {
    MDL_REF_JUDGE = 0x10000,
    MDL_REF_ITEM = 0x20000,
    MDL_REF_ACTION = 0x30000,
    MDL_REF_TRANSACT = 0x40000,
    MDL_REF_ALERT = 0x50000,
    MDL_REF_ALERT_ACTION = 0x60000,
    MDL_REF_NONE = 0x70000,  // MdlParseObjectRef: no prefix matched
    MDL_REF_KIND_MASK = 0x70000,
};

struct JudgeEntry {
    JudgeEntry* next;
    LONG number;
    LONG length;             // bytes, end operator included
    ConditionOp* program;
    ULONGLONG imageLink;     // tagged link to the copy in the image being written
};
struct OptionRule {
    OptionRule* next;
    DWORD disable, hide, third;  // judge references
    SHORT value;                 // option value code
};
struct ActionEntry {
    ActionEntry* next;
    WORD target;             // item id, or dialog id
    SHORT targetKind;        // 1 dialog, 0 setting
    LONG value;
};
struct ActionGroup {
    ActionGroup* next;
    DWORD judge;
    DWORD action;
};
struct AlertActionEntry {
    AlertActionEntry* next;
    SHORT key;               // setting symbol key
    DWORD transact;
    WORD dialog;
    WORD control;
};
struct AlertEntry {
    AlertEntry* next;
    DWORD judge;
    WORD message;
    SHORT icon;
    SHORT buttons;
    SHORT mode;
    DWORD alertAction;
};
// Header of an Item, Action, Transact, AlertAction or Alert chain.
struct RuleChain {
    RuleChain* next;
    LONG number;
    void* first;             // OptionRule, ActionEntry, ActionGroup, AlertActionEntry or AlertEntry
    ULONGLONG imageLink;     // tagged link to the first entry in the image being written
};
struct ModelRule {
    ModelRule* next;
    DWORD disable, hide;     // judge references
    DWORD item;
    DWORD alert;
    DWORD transact1, transact2;
    DWORD third;             // judge reference
    SHORT key;
    DWORD imageOffset;       // offset in the image being written
};

struct ScriptElement;
struct ScriptBlock {
    LONG judge;              // judge number, 0 unconditional
    ScriptElement* thenList;
    ScriptElement* elseList;
};
enum : ULONGLONG {
    MDL_ELEMENT_GROUP = 1,
    MDL_ELEMENT_STRING = 2,
    MDL_ELEMENT_BLOCK = 3,
    MDL_ELEMENT_FONT = 4,
};
struct ScriptElement {
    ScriptElement* next;
    ULONGLONG kind;
    SHORT key;               // group: setting symbol key
    SHORT variant;           // group: variant number
    LONG stringNumber;       // string: command string number
    ScriptBlock* block;      // block: the nested block
};

struct CommandString {
    CommandString* next;
    LONG number;
    LONG length;             // bytes, terminator included (texts may hold zero bytes)
    char* text;
    DWORD imageOffset;       // offset of the text in the image being written
};

struct ModelFontEntry {
    LONG id;
    LONG reserved;
    char* name;
};

// Script slots of the header, in slot order.
enum {
    MDL_SCRIPT_JOB_START = 0,
    MDL_SCRIPT_JOB_END = 1,
    MDL_SCRIPT_DOC_RESET = 2,
    MDL_SCRIPT_PAGE_START = 3,
    MDL_SCRIPT_PAGE_END = 4,
    MDL_SCRIPT_COUNT = 5,
};

// Script blocks nest at most this deep, so that no description or image exhausts the stack.
constexpr int MDL_MAX_SCRIPT_DEPTH = 64;

constexpr int MDL_SLOTS_LOW = 696;     // items 1-696
constexpr int MDL_SLOTS_OPTION = 434;  // items 10001-10434
constexpr int MDL_SLOTS_HIGH = 846;    // items 697-1542

struct CompiledModelHeader {
    WCHAR version[15];
    WORD reserved0;
    DWORD totalSize;
    DWORD reserved1;
    ModelNode* firstNode;
    ModelNode* slotsLow[MDL_SLOTS_LOW];
    ModelNode* slotsOption[MDL_SLOTS_OPTION];
    ModelNode* slotsHigh[MDL_SLOTS_HIGH];
    LPWSTR uiResourceModule;
    LPWSTR dependentModule;
    ScriptBlock* scripts[MDL_SCRIPT_COUNT];
    ModelFontEntry** deviceFonts;
    ModelFontEntry** cartridges;
    ModelRule* rules;
    LONG deviceFontCount;
    LONG cartridgeCount;
};
static_assert(sizeof(CompiledModelHeader) == 15944);
static_assert(offsetof(CompiledModelHeader, totalSize) == 32);
static_assert(offsetof(CompiledModelHeader, firstNode) == 40);
static_assert(offsetof(CompiledModelHeader, slotsLow) == 48);
static_assert(offsetof(CompiledModelHeader, slotsOption) == 5616);
static_assert(offsetof(CompiledModelHeader, slotsHigh) == 9088);
static_assert(offsetof(CompiledModelHeader, uiResourceModule) == 15856);
static_assert(offsetof(CompiledModelHeader, scripts) == 15872);
static_assert(offsetof(CompiledModelHeader, deviceFonts) == 15912);
static_assert(offsetof(CompiledModelHeader, rules) == 15928);
static_assert(offsetof(CompiledModelHeader, deviceFontCount) == 15936);
static_assert(sizeof(ModelNode) == 48 && offsetof(ModelNode, key) == 32 && offsetof(ModelNode, defaultValue) == 40);
static_assert(sizeof(ModelOption) == 24 && sizeof(ModelPageOption) == 40 && sizeof(ModelSlotOption) == 40);
static_assert(sizeof(ModelFontOption) == 48 && offsetof(ModelPageOption, areas) == 32);
static_assert(sizeof(PrintableAreaEntry) == 40 && offsetof(PrintableAreaEntry, left) == 16);
static_assert(sizeof(BooleanValue) == 24 && sizeof(NumericValue) == 24 && offsetof(NumericValue, defaultValue) == 12);
static_assert(sizeof(StringValue) == 8 && sizeof(OptionCommandTexts) == 16 && sizeof(ConditionOp) == 4);
static_assert(sizeof(ModelFontEntry) == 16);

// 1 when the description holds every command group printing needs: the JobStart
// group, whose job header opens the stream with its PJL settings and language
// switch. The page groups may be left out (their blocks are then empty).
inline BOOL MdlHasPrintGroups(const CompiledModelHeader* header) {
    return header && header->scripts[MDL_SCRIPT_JOB_START] ? TRUE : FALSE;
}

struct MdlCompileState;  // names and indexes of one compilation

// One compilation: the header under construction and every list it fills. The
// records belong to the unit and go with MdlFreeCompileUnit.
struct ModelCompileUnit {
    CompiledModelHeader* header;
    char* blockName;         // open setting block, without its "*"; null when closed
    WORD blockKey;
    SHORT blockVariant;
    CommandString* commandStrings;
    JudgeEntry* judges;
    RuleChain* items;
    RuleChain* actions;
    RuleChain* transacts;
    RuleChain* alertActions;
    RuleChain* alerts;
    ModelRule* rules;
    MdlCompileState* state;
};

// ---------------------------------------------------------------------------
// Compiling
// ---------------------------------------------------------------------------

// Why a compilation failed.
enum MdlCompileErrorCode : DWORD {
    MDL_COMPILE_OK = 0,
    MDL_COMPILE_CANNOT_OPEN = 1,      // missing, unreadable or empty file
    MDL_COMPILE_NO_MEMORY = 2,
    MDL_COMPILE_SYNTAX = 3,           // see syntax for the reason
    MDL_COMPILE_UNKNOWN_KEYWORD = 4,
    MDL_COMPILE_UNFINISHED = 5,       // the file ends inside a statement
    MDL_COMPILE_OPEN_BLOCK = 6,       // the file ends inside a setting block (no CloseUI)
    MDL_COMPILE_NO_JOB_HEADER = 7,    // no JobStart command group (a printing compile)
};

// Flags of a compilation.
enum : DWORD {
    // The description must also hold every command group printing needs.
    MDL_COMPILE_FOR_PRINTING = 0x1,
};

// The reason a compilation failed, kept per thread for the caller to read.
struct MdlCompileError {
    MdlCompileErrorCode code;
    MdlSyntaxReason syntax;
    DWORD line;                       // 1-based line where the statement begins (for a
                                      // missing command group: the description's last line)
    WCHAR file[MAX_PATH];             // the description's path (cut to fit)
    char statement[96];               // the statement's first line as written (cut to fit)
};

// Compiles a description file; null when it cannot be opened, runs out of memory,
// holds a syntax error or an unknown keyword, or ends inside a statement or a
// setting block (a cut file); with MDL_COMPILE_FOR_PRINTING also when it lacks a
// command group that printing needs (MdlHasPrintGroups). The reason is kept for
// MdlGetLastCompileError and, when err is not null, stored there as well.
ModelCompileUnit* MdlCompileModelFile(LPCWSTR path, MdlCompileError* err = nullptr, DWORD flags = 0);
// The same over bytes in memory; name stands for the file in the error record.
ModelCompileUnit* MdlCompileModelText(const void* bytes, DWORD size, LPCWSTR name, MdlCompileError* err = nullptr,
                                      DWORD flags = 0);
// The outcome of this thread's last compilation (code 0 after a success).
void MdlGetLastCompileError(MdlCompileError* out);

ModelCompileUnit* MdlNewCompileUnit(void);
void MdlFreeCompileUnit(ModelCompileUnit* unit);
// 0 when the statement was used, 3 when it was ignored or failed, -1 for an
// unknown keyword.
int MdlDispatchStatement(ModelCompileUnit* unit, ModelStatement* statement);
// The FileVersion statement's value (14 characters and a terminator) into out,
// which is emptied first: it stays empty when there is none or the file cannot be
// read. Answers 1.
int MdlReadFileVersion(LPCWSTR path, WCHAR out[15]);

// Condition programs.
ConditionOp* MdlCompileExpression(ModelCompileUnit* unit, TokenBuffer* value, LONG* length);
// 1 when the program leaves exactly one value and never more than 127 on the
// stack; "!" takes one operand.
int MdlCheckProgram(const ConditionOp* program, LONG count);
// Kind base ORed with the loose number, or MDL_REF_NONE when no prefix matches.
DWORD MdlParseObjectRef(const char* text);
// The same for the length bytes at text.
DWORD MdlParseObjectRef(const char* text, size_t length);

// The header's own slot of an item (items 1-1542 and 10001-10434); null for any other id.
inline ModelNode* const* MdlHeaderSlot(const CompiledModelHeader* header, WORD itemId) {
    if (itemId >= 1 && itemId <= 696) return &header->slotsLow[itemId - 1];
    if (itemId >= 697 && itemId <= 1542) return &header->slotsHigh[itemId - 697];
    if (itemId >= 10001 && itemId <= 10434) return &header->slotsOption[itemId - 10001];
    return nullptr;
}

// Nodes of the header under construction.
ModelNode* MdlFindNodeSlot(CompiledModelHeader* header, WORD itemId);
